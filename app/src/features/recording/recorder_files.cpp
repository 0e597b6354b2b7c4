#include "features/recording/recorder_files.hpp"

#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"

namespace tavrin::recording {

Result<std::filesystem::path, std::string> claim_recording_file(const std::filesystem::path& wanted) {
    std::string extension = path_to_utf8(wanted.extension());
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    return write_new_capture_file(wanted.parent_path(), path_to_utf8(wanted.stem()), extension, {});
}

void discard_recording_file(const std::filesystem::path& path, bool created_by_us) {
    if (!created_by_us) return;
    // The folder is the user's: a link put at the name meanwhile stays, and so does what it leads to.
    (void)remove_plain_file(path);
}

Result<Mp4Writer, std::string> open_claimed_writer(const std::filesystem::path& claimed, const WriterAttempts& attempts) {
    Result<Mp4Writer, WindowsError> writer = attempts.create(true);
    if (writer) return std::move(writer).value();
    attempts.log("hardware encoder refused (" + windows_error_text(writer.error()) + "); using Windows' software encoder");
    // The claimed file stays in place: giving it up here would let another file take the name
    // before the second writer makes it again.
    writer = attempts.create(false);
    if (writer) return std::move(writer).value();
    discard_recording_file(claimed, true);
    attempts.log("the video can't be written: " + windows_error_text(writer.error()));
    return err(std::string(kVideoNotWrittenText));
}

}  // namespace tavrin::recording
