// Default folders for captures: Windows' own folders, with the user's temporary folder as the
// last resort. The folders are not created here.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace tavrin {

inline constexpr std::string_view kRecordingsFolderName = "Screen Recordings";
inline constexpr std::string_view kScreenshotsFolderName = "Screenshots";

// "Screen Recordings" under Videos, else under the temporary folder.
std::filesystem::path choose_recordings_folder(const std::optional<std::filesystem::path>& videos,
                                               const std::filesystem::path& temp);

// Windows' Screenshots folder itself; else "Screenshots" under Pictures, else under the
// temporary folder.
std::filesystem::path choose_screenshots_folder(const std::optional<std::filesystem::path>& screenshots,
                                                const std::optional<std::filesystem::path>& pictures,
                                                const std::filesystem::path& temp);

// The same with the running Windows' known folders. (Windows only.)
std::filesystem::path recordings_folder();
std::filesystem::path screenshots_folder();

#ifdef _WIN32
// One of Windows' known folders by its id: SHGetKnownFolderPath with no flags for the current
// user; none when Windows has no such folder or answers an empty path.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);
#endif

}  // namespace tavrin
