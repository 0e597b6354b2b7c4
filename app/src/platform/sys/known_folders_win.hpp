// One of Windows' known folders by its id.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>

namespace tavrin {

// SHGetKnownFolderPath with no flags for the current user; none when Windows has no such
// folder or answers an empty path.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);

}  // namespace tavrin
