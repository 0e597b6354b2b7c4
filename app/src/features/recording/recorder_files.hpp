// The recorder's claim on its output file: the name is taken with an exclusive create before the
// writer opens it, so a file that appeared under that name meanwhile is never replaced or deleted;
// the next free number is taken instead. Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "features/recording/mp4_writer.hpp"

namespace tavrin::recording {

// Creates `wanted` (or "stem (N).ext" beside it when that exists) as an empty file of ours.
// The folder must exist. Answers the path created or "{} can't be saved ({})."
Result<std::filesystem::path, std::string> claim_recording_file(const std::filesystem::path& wanted);

// Removes a file this recording created, when it is still a plain file of its own there
// (remove_plain_file); anything else is left alone. Failures are ignored.
void discard_recording_file(const std::filesystem::path& path, bool created_by_us);

struct WriterAttempts {
    // The writer on the claimed file, with hardware transforms allowed or not; it writes over
    // the file (ours, empty or left from the attempt before).
    std::function<Result<Mp4Writer, WindowsError>(bool hardware)> create;
    std::function<void(std::string_view line)> log;  // capture.log
};

// Opens the recording's writer on its claimed file: the hardware encoder first, then Windows'
// software encoder over the same file, so the name stays ours from the claim to the end. When
// both fail, the claimed file is removed, the system's words and code go to the log and the answer
// is kVideoNotWrittenText.
inline constexpr std::string_view kVideoNotWrittenText = "The video can't be written.";
Result<Mp4Writer, std::string> open_claimed_writer(const std::filesystem::path& claimed, const WriterAttempts& attempts);

}  // namespace tavrin::recording
