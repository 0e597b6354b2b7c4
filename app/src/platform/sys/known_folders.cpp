/*
 * Picks capture folders from the candidates passed in, without asking Windows or touching the
 * disk.
 */
#include "platform/sys/known_folders.hpp"

#include "platform/folders/folders.hpp"

namespace tavrin {

std::filesystem::path choose_recordings_folder(const std::optional<std::filesystem::path>& videos,
                                               const std::filesystem::path& temp) {
    return join_path(videos ? *videos : temp, kRecordingsFolderName);
}

std::filesystem::path choose_screenshots_folder(const std::optional<std::filesystem::path>& screenshots,
                                                const std::optional<std::filesystem::path>& pictures,
                                                const std::filesystem::path& temp) {
    // This folder is already the screenshots folder, so no name is appended; Pictures and the
    // temporary folder are general ones and get a subfolder.
    if (screenshots) return *screenshots;
    return join_path(pictures ? *pictures : temp, kScreenshotsFolderName);
}

}  // namespace tavrin
