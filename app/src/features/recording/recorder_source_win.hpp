// Where the recorder's pictures come from. The program ships desktop duplication; the copy with the
// test services grabs the capture rectangle with GDI instead (test_backends/recorder_source_win.cpp;
// Wine has no duplication).
// Either way the monitor choice and the capture rectangle are the shared rules of recorder_rules.
// Recording thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"
#include "features/recording/recorder_loop.hpp"
#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Waits up to `timeout_ms` for a new picture and copies it into `bgra` (rows of width × 4).
    virtual AcquireResult acquire(std::uint32_t timeout_ms, std::span<std::uint8_t> bgra) = 0;
    // After Lost: opens the picture stream again (the Windows error text on failure). May wait a
    // little for the desktop to come back, but not past a stop asked meanwhile.
    virtual Status<std::string> reopen(const std::atomic<bool>& stop) = 0;
};

struct OpenedSource {
    CaptureRect capture;
    std::unique_ptr<FrameSource> source;
};

// Chooses the monitor for `area` and opens it; the error is the sentence for the user.
Result<OpenedSource, std::string> open_frame_source(const PixelRect& area);

// Before any area is chosen (any thread with COM, or none): whether the system gives the program
// the screen at all. None when it does; else the sentence for the user, the system's words and
// code going to capture.log.
std::optional<std::string> screen_recording_refusal();

}  // namespace tavrin::recording
