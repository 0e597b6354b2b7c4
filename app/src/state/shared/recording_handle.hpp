// A running recording as the shell and the GUI see it. The recording thread owns the work; these
// shared flags are how others ask it to stop and learn that it has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tavrin {

struct RecordingHandle {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Set by the recording thread when it has ended; the handle stays in Core afterwards.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::uint64_t>> recorded_ms = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

}  // namespace tavrin
