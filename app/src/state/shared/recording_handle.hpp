// A running recording as the shell and the GUI see it. The recording thread owns the work; these
// shared flags are how others ask it to stop and learn that it has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavrin {

struct RecordingHandle {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Set by the recording thread when it has ended; the handle stays in Core afterwards.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::uint64_t>> recorded_ms = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// A recording whose thread runs but whose start isn't reported yet (it is in Core's `recording` only
// once started), so that the quit stops and waits for it too. Closed by the quit: no recording
// starts after that.
struct RecordingStart {
    std::optional<RecordingHandle> starting;
    bool closed = false;
};

}  // namespace tavrin
