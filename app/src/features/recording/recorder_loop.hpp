// The recorder's capture loop without the system: the frame source, the writer and the clock are
// steps, so the slot grid, black frames, stop and time limit run in plain tests. The recorder
// (recorder_win.cpp) supplies desktop duplication or the GDI grab, the pointer and the MP4
// writer; the sound has a thread of its own (sound_thread_win.hpp). The loop runs on the
// recording thread; the frames it converts are written on the writer's thread (VideoWriter), so
// an encoder that takes its time (its first frame, a busy machine, a software encoder at a large
// size) holds up no capture: frames wait in a few buffers, and only when every buffer waits is a
// slot left out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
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
    // Writes one frame; on the loop's writer thread, one frame at a time, in slot order.
    std::function<Status<std::string>(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration)>
        write_video;
    // What the writer thread holds while it runs (COM for the writer's interfaces). May be empty.
    std::function<std::shared_ptr<void>()> writer_thread_setup;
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

inline constexpr std::string_view kVideoNotWrittenAnyMoreText = "The video couldn't be written any more.";
inline constexpr std::string_view kScreenLostText = "The screen couldn't be captured any more.";
inline constexpr std::string_view kCaptureFailedText = "Capturing the screen failed.";

struct LoopEnd {
    std::uint64_t frames = 0;
    std::optional<std::string> error;   // the sentence that ended the loop, for the user
    std::optional<std::string> detail;  // with the system's words and code, for capture.log
    std::chrono::nanoseconds elapsed{0};  // when it ended
};

// The picture buffer of a recording, allocated once: BGRA zero-filled (black before the first
// picture). The NV12 frames are the writer's (VideoWriter).
struct LoopBuffers {
    std::vector<std::uint8_t> bgra;
};
LoopBuffers make_loop_buffers(const LoopShape& shape);

// Where a recording's time went, by the loop's own clock; only the benchmark asks for it.
struct LoopStats {
    std::uint64_t passes = 0;
    std::uint64_t pictures = 0;  // new pictures acquired
    std::uint64_t repeats = 0;   // frames written with no new picture since the frame before
    std::int64_t last_slot = -1;  // the last slot written: up to it, slots without a frame were skipped
    std::uint64_t writer_behind = 0;  // slots left out because every frame buffer waited to be written
    std::chrono::nanoseconds messages{0};  // dispatching the thread's window messages
    std::chrono::nanoseconds waiting{0};  // idle inside acquire, as the source tells
    std::chrono::nanoseconds grab{0};     // the rest of acquire: taking the picture
    std::chrono::nanoseconds pointer{0};
    std::chrono::nanoseconds convert{0};
    std::chrono::nanoseconds write{0};  // on the writer thread, beside the passes
};

// The writer side of the loop: NV12 frames, converted straight into its buffers, are written in
// order by a thread of its own. Buffers are made as needed, up to `buffers` of them; a buffer is
// free again once its frame is written. After the first failed write nothing more is written.
// Without a thread (it couldn't start) each frame is written as it is handed over.
class VideoWriter {
public:
    using Write = std::function<Status<std::string>(std::span<const std::uint8_t> nv12, std::int64_t time,
                                                    std::int64_t duration)>;
    VideoWriter(std::size_t frame_bytes, std::size_t buffers, Write write,
                std::function<std::shared_ptr<void>()> thread_setup, std::function<std::chrono::nanoseconds()> clock);
    ~VideoWriter();  // finishes
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // A buffer of frame_bytes to fill, or none while every buffer waits to be written.
    std::vector<std::uint8_t>* free_buffer();
    // Hands the filled buffer over to be written with this time and duration (100 ns units).
    void write(std::vector<std::uint8_t>* buffer, std::int64_t time, std::int64_t duration);
    // The first failed write's error text.
    std::optional<std::string> failure() const;

    struct Finished {
        std::uint64_t frames = 0;  // written
        std::optional<std::string> error;  // the first failed write's
        std::chrono::nanoseconds writing{0};  // the time spent in writes
    };
    // Writes what waits (unless a write failed), ends the thread and says how it went.
    Finished finish();

private:
    struct Frame {
        std::vector<std::uint8_t>* buffer;
        std::int64_t time;
        std::int64_t duration;
    };
    void run(const std::function<std::shared_ptr<void>()>& setup);
    void write_now(const Frame& frame);  // records the result; the lock is not held

    std::size_t frame_bytes_;
    std::size_t most_;
    Write write_;
    std::function<std::chrono::nanoseconds()> clock_;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> made_;  // the loop's thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::vector<std::uint8_t>*> free_;
    std::deque<Frame> waiting_;
    bool finishing_ = false;
    Finished done_;
    std::thread thread_;
};

// The writer for a loop of this shape, writing with steps.write_video: made before the clock
// starts, since under load a thread takes a while to start.
std::unique_ptr<VideoWriter> make_video_writer(const LoopShape& shape, const LoopSteps& steps);

// Runs passes until the stop flag, the time limit or an error; writes each slot at most once.
// Before it returns, `writer` has written every frame it was handed (and is finished). With
// `stats`, also counts where the time went (a few more clock reads a pass).
LoopEnd run_capture_loop(const LoopShape& shape, LoopBuffers& buffers, const LoopSteps& steps, VideoWriter& writer,
                         const std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                         LoopStats* stats = nullptr);

}  // namespace tavrin::recording
