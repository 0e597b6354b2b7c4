#include "features/recording/probe_command_win.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "features/recording/probe_win.hpp"
#include "platform/console/console.hpp"

namespace tavrin::recording {

int run_probe_command(const std::string& video, const std::optional<std::string>& frame_file) {
    std::optional<std::filesystem::path> frame;
    if (frame_file) frame = path_from_utf8(*frame_file);
    const auto report = probe_recording_file(path_from_utf8(video), frame);
    console_write(fmt::format("{}: {}\n", video, report ? format_probe_report(*report) : report.error()));
    return report ? 0 : 1;
}

}  // namespace tavrin::recording
