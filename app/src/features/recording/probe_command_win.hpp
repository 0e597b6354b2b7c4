// The console command "--probe VIDEO [--frame PICTURE]": one line "VIDEO: report" (or the error)
// on standard output; 0 on success, 1 on an error. Main thread of a console mode.
#pragma once

#include <optional>
#include <string>

namespace tavrin::recording {

int run_probe_command(const std::string& video, const std::optional<std::string>& frame_file);

}  // namespace tavrin::recording
