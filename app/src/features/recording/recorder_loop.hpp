// The recorder's capture loop without the system: the frame source, the writer and the clock are
// steps, so the slot grid, black frames, stop and time limit run in plain tests. The recorder
// (recorder_win.cpp) supplies desktop duplication or the GDI grab, the pointer and the MP4
// writer; the sound has a thread of its own (sound_thread_win.hpp). Recording thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tavrin::recording {

// What one wait for a desktop picture gave.
enum class Acquired { New, None, Lost, Error };
struct AcquireResult {
    Acquired kind = Acquired::None;
    std::string error;  // the Windows error text of Lost or Error
    std::chrono::nanoseconds waited{0};  // of the call, the time spent idle (when the source can tell)
};

// How often the loop dispatches its thread's window messages at most.
inline constexpr std::chrono::milliseconds kMessageInterval{50};

struct LoopSteps {
    std::function<void()> pump_messages;  // at the start of a pass, at most every kMessageInterval
    std::function<std::chrono::nanoseconds()> elapsed;  // since the start instant
    // Waits up to the time given; on New the picture is already in the BGRA buffer (or, when its
    // copy failed, the buffer keeps the previous one).
    std::function<AcquireResult(std::uint32_t timeout_ms)> acquire;
    std::function<void(std::uint32_t ms)> sleep_ms;
    std::function<Status<std::string>()> reopen;  // after a lost picture; the Windows error text
    // The pointer drawn into the BGRA buffer before it is encoded, and taken out again after, so
    // a frame written again without a new picture starts from the clean picture. May be empty.
    std::function<void(std::span<std::uint8_t> bgra)> draw_pointer;
    std::function<void(std::span<std::uint8_t> bgra)> erase_pointer;
    std::function<Status<std::string>(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration)>
        write_video;
};

struct LoopShape {
    std::uint32_t width = 0;  // capture, even
    std::uint32_t height = 0;
    std::uint32_t out_width = 0;
    std::uint32_t out_height = 0;
    std::uint32_t scale = 1;
    std::uint32_t fps = 30;  // effective
    std::chrono::nanoseconds longest{0};
};

struct LoopEnd {
    std::uint64_t frames = 0;
    std::optional<std::string> error;  // the sentence that ended the loop
    std::chrono::nanoseconds elapsed{0};  // when it ended
};

// The buffers of a recording, allocated once: BGRA zero-filled (black before the first picture).
struct LoopBuffers {
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> nv12;
};
LoopBuffers make_loop_buffers(const LoopShape& shape);

// Where a recording's time went, by the loop's own clock; only the benchmark asks for it.
struct LoopStats {
    std::uint64_t passes = 0;
    std::uint64_t pictures = 0;  // new pictures acquired
    std::uint64_t repeats = 0;   // frames written with no new picture since the frame before
    std::int64_t last_slot = -1;  // the last slot written: up to it, slots without a frame were skipped
    std::chrono::nanoseconds messages{0};  // dispatching the thread's window messages
    std::chrono::nanoseconds waiting{0};  // idle inside acquire, as the source tells
    std::chrono::nanoseconds grab{0};     // the rest of acquire: taking the picture
    std::chrono::nanoseconds pointer{0};
    std::chrono::nanoseconds convert{0};
    std::chrono::nanoseconds write{0};
};

// Runs passes until the stop flag, the time limit or an error; writes each slot at most once.
// With `stats`, also counts where the time went (a few more clock reads a pass).
LoopEnd run_capture_loop(const LoopShape& shape, LoopBuffers& buffers, const LoopSteps& steps,
                         const std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                         LoopStats* stats = nullptr);

}  // namespace tavrin::recording
