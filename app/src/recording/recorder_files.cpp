/*
 * Claims a recording's output name by writing an empty capture file there, and removes a file only
 * when told that the recording made it.
 */
#include "recording/recorder_files.hpp"

#include <system_error>

#include "base/text.hpp"
#include "capture/capture_files.hpp"

namespace tavrin::recording {

Result<std::filesystem::path, std::string> claim_recording_file(const std::filesystem::path& wanted) {
    std::string extension = path_to_utf8(wanted.extension());
    // ".mp4" is passed on as "mp4", with the stem given separately.
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    return write_new_capture_file(wanted.parent_path(), path_to_utf8(wanted.stem()), extension, {});
}

void discard_recording_file(const std::filesystem::path& path, bool created_by_us) {
    if (!created_by_us) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace tavrin::recording
