#include "features/recording/recorder_loop.hpp"

#include <algorithm>

#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

LoopBuffers make_loop_buffers(const LoopShape& shape) {
    LoopBuffers b;
    b.bgra.assign(std::size_t{shape.width} * 4 * shape.height, 0);
    b.nv12.assign(nv12_size(shape.out_width, shape.out_height), 0);
    return b;
}

LoopEnd run_capture_loop(const LoopShape& shape, LoopBuffers& buffers, const LoopSteps& steps,
                         const std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms, LoopStats* stats) {
    const std::int64_t duration = frame_duration_units(shape.fps);
    LoopEnd end;
    std::int64_t last_written = -1;
    bool captured = false;
    bool fresh = false;  // a new picture since the last written frame
    // The time since `from` by the loop's clock, added to `into`; only with stats.
    auto lap = [&](std::chrono::nanoseconds from, std::chrono::nanoseconds& into) {
        const std::chrono::nanoseconds now = steps.elapsed();
        into += now - from;
        return now;
    };
    std::optional<std::chrono::nanoseconds> dispatched;  // when the messages were last dispatched
    for (;;) {
        // The thread's only window is the frame, which needs little: dispatching at most every
        // kMessageInterval keeps it painted while sparing the passes a call that under Wine costs
        // wineserver round trips (several milliseconds each when the processor is busy).
        if (const std::chrono::nanoseconds now = steps.elapsed(); !dispatched || now - *dispatched >= kMessageInterval) {
            steps.pump_messages();
            dispatched = now;
            if (stats != nullptr) stats->messages += steps.elapsed() - now;
        }
        const std::chrono::nanoseconds el = steps.elapsed();
        end.elapsed = el;
        if (stop.load() || el >= shape.longest) break;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(el).count();
        elapsed_ms.store(static_cast<std::uint64_t>(std::max<std::int64_t>(1, ms)));

        const AcquireResult got = steps.acquire(acquire_timeout_ms(el, shape.fps, captured));
        if (got.kind == Acquired::Lost) {
            steps.sleep_ms(100);
            if (Status<std::string> again = steps.reopen(); !again) {
                end.error = "the screen can't be captured any more (" + again.error() + ")";
                break;
            }
        } else if (got.kind == Acquired::Error) {
            end.error = "capturing the screen failed (" + got.error + ")";
            break;
        } else if (got.kind == Acquired::New) {
            captured = true;
            fresh = true;
        }

        std::chrono::nanoseconds now = steps.elapsed();
        if (stats != nullptr) {
            ++stats->passes;
            if (got.kind == Acquired::New) ++stats->pictures;
            stats->waiting += got.waited;
            stats->grab += now - el - got.waited;
        }
        if (const std::optional<std::int64_t> slot = slot_to_write(now, shape.fps, last_written, captured, shape.longest)) {
            if (steps.draw_pointer) {
                steps.draw_pointer(buffers.bgra);
                if (stats != nullptr) now = lap(now, stats->pointer);
            }
            bgra_to_nv12(buffers.bgra.data(), std::size_t{shape.width} * 4, shape.scale, shape.out_width, shape.out_height,
                         buffers.nv12.data());
            if (stats != nullptr) now = lap(now, stats->convert);
            if (steps.erase_pointer) {
                steps.erase_pointer(buffers.bgra);
                if (stats != nullptr) now = lap(now, stats->pointer);
            }
            if (Status<std::string> written = steps.write_video(buffers.nv12, *slot * duration, duration); !written) {
                end.error = "The video couldn't be written (" + written.error() + ").";
                end.elapsed = steps.elapsed();
                break;
            }
            if (stats != nullptr) {
                now = lap(now, stats->write);
                if (!fresh) ++stats->repeats;
                stats->last_slot = *slot;
            }
            fresh = false;
            ++end.frames;
            last_written = *slot;
        }
    }
    return end;
}

}  // namespace tavrin::recording
