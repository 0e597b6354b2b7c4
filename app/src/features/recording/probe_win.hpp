// The recording probe: reads an MP4 back with Media Foundation's source reader and says what is in
// it. Read-only. probe_video needs COM and Media Foundation started on the calling thread;
// probe_recording_file does that itself (for `--probe` and the capture test).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "features/recording/probe_report.hpp"

namespace tavrin::recording {

// Reads every video sample (only the first with `first_only`); decodes the first frame into the
// report's picture when a frame file is given (then also written there, as PNG) or `first_only`.
Result<ProbeReport, std::string> probe_video(const std::filesystem::path& video,
                                             const std::optional<std::filesystem::path>& frame_file, bool first_only);

Result<ProbeReport, std::string> probe_recording_file(const std::filesystem::path& video,
                                                      const std::optional<std::filesystem::path>& frame_file);

}  // namespace tavrin::recording
