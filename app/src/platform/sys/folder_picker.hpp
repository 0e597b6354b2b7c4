// Windows' folder chooser.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/sys/window_handle.hpp"

namespace tavrin {

// Shows the chooser for file-system folders, opened in `start` when that folder exists (else
// where Windows chooses). None when the user cancels or the dialog can't be made or shown.
// Returns after the user has answered. (Windows only.)
std::optional<std::filesystem::path> pick_folder(WindowHandle owner, const std::filesystem::path& start);

}  // namespace tavrin
