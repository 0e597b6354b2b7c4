// The recorder's claim on its output file: the name is taken with an exclusive create before the
// writer opens it, so a file that appeared under that name meanwhile is never replaced or deleted;
// the next free number is taken instead. Any thread.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace tavrin::recording {

// Creates `wanted` (or "stem (N).ext" beside it when that exists) as an empty file of ours.
// The folder must exist. Answers the path created or "{} can't be saved ({})."
Result<std::filesystem::path, std::string> claim_recording_file(const std::filesystem::path& wanted);

// Removes a file this recording created; anything else is left alone. Failures are ignored.
void discard_recording_file(const std::filesystem::path& path, bool created_by_us);

}  // namespace tavrin::recording
