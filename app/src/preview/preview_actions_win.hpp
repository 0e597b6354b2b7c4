// The Windows side of the Preview's actions: the Save As dialog and the Recycle Bin. GUI thread
// (the dialog); the other any thread.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "preview/preview_rules.hpp"

namespace tavrin::preview {

// The chosen path, or none when the user cancelled or the dialog failed.
std::optional<std::filesystem::path> run_save_dialog(HWND owner, const std::vector<FileType>& types,
                                                     const std::filesystem::path& folder, const std::string& name);

// Moves the file to the Recycle Bin (undo possible); "{} couldn't be deleted (error {})."
Status<std::string> move_to_recycle_bin(const std::filesystem::path& path);

}  // namespace tavrin::preview
