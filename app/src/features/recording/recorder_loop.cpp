#include "features/recording/recorder_loop.hpp"

#include <algorithm>

#include "base/start_thread.hpp"
#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

LoopBuffers make_loop_buffers(const LoopShape& shape) {
    LoopBuffers b;
    b.bgra.assign(std::size_t{shape.width} * 4 * shape.height, 0);
    return b;
}

VideoWriter::VideoWriter(std::size_t frame_bytes, std::size_t buffers, Write write,
                         std::function<std::shared_ptr<void>()> thread_setup,
                         std::function<std::chrono::nanoseconds()> clock)
    : frame_bytes_(frame_bytes), most_(std::max<std::size_t>(buffers, 1)), write_(std::move(write)), clock_(std::move(clock)) {
    Result<std::thread, std::error_code> started =
        start_thread("recording-video", [this, setup = std::move(thread_setup)] { run(setup); });
    if (started) thread_ = std::move(started).value();
}

VideoWriter::~VideoWriter() { finish(); }

std::vector<std::uint8_t>* VideoWriter::free_buffer() {
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            std::vector<std::uint8_t>* buffer = free_.back();
            free_.pop_back();
            return buffer;
        }
    }
    if (made_.size() >= most_) return nullptr;
    made_.push_back(std::make_unique<std::vector<std::uint8_t>>(frame_bytes_, 0));
    return made_.back().get();
}

void VideoWriter::write(std::vector<std::uint8_t>* buffer, std::int64_t time, std::int64_t duration) {
    const Frame frame{buffer, time, duration};
    if (!thread_.joinable()) {
        write_now(frame);
        const std::lock_guard lock(mutex_);
        free_.push_back(buffer);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(frame);
    }
    wake_.notify_one();
}

std::optional<std::string> VideoWriter::failure() const {
    const std::lock_guard lock(mutex_);
    return done_.error;
}

VideoWriter::Finished VideoWriter::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(mutex_);
    return done_;
}

void VideoWriter::run(const std::function<std::shared_ptr<void>()>& setup) {
    const std::shared_ptr<void> held = setup ? setup() : nullptr;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return finishing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        const Frame frame = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        write_now(frame);
        lock.lock();
        free_.push_back(frame.buffer);
    }
}

void VideoWriter::write_now(const Frame& frame) {
    {
        const std::lock_guard lock(mutex_);
        if (done_.error) return;
    }
    const std::chrono::nanoseconds before = clock_();
    Status<std::string> written = write_(*frame.buffer, frame.time, frame.duration);
    const std::chrono::nanoseconds after = clock_();
    const std::lock_guard lock(mutex_);
    done_.writing += after - before;
    if (written) {
        ++done_.frames;
    } else {
        done_.error = std::move(written).error();
    }
}

namespace {

// The user reads the sentence; the system's words and code go to the log.
void end_with(LoopEnd& end, std::string_view sentence, std::string_view what, const std::string& system_text) {
    end.error = std::string(sentence);
    end.detail = std::string(what) + ": " + system_text;
}

void end_writing(LoopEnd& end, const std::string& system_text) {
    end_with(end, kVideoNotWrittenAnyMoreText, "the video couldn't be written", system_text);
}

}  // namespace

std::unique_ptr<VideoWriter> make_video_writer(const LoopShape& shape, const LoopSteps& steps) {
    return std::make_unique<VideoWriter>(nv12_size(shape.out_width, shape.out_height),
                                         video_frame_buffers(shape.out_width, shape.out_height, shape.fps),
                                         steps.write_video, steps.writer_thread_setup, steps.elapsed);
}

LoopEnd run_capture_loop(const LoopShape& shape, LoopBuffers& buffers, const LoopSteps& steps, VideoWriter& writer,
                         const std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms, LoopStats* stats) {
    const std::int64_t duration = frame_duration_units(shape.fps);
    LoopEnd end;
    std::int64_t last_written = -1;
    std::int64_t left_out = -1;  // the last slot left out for want of a free buffer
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
        if (const std::optional<std::string> failed = writer.failure()) {
            end_writing(end, *failed);
            break;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(el).count();
        elapsed_ms.store(static_cast<std::uint64_t>(std::max<std::int64_t>(1, ms)));

        const AcquireResult got = steps.acquire(acquire_timeout_ms(el, shape.fps, captured));
        if (got.kind == Acquired::Lost) {
            steps.sleep_ms(100);
            if (Status<std::string> again = steps.reopen(); !again) {
                end_with(end, kScreenLostText, "the screen can't be captured any more", again.error());
                break;
            }
        } else if (got.kind == Acquired::Error) {
            end_with(end, kCaptureFailedText, "capturing the screen failed", got.error);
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
            std::vector<std::uint8_t>* nv12 = writer.free_buffer();
            if (nv12 == nullptr) {
                // Every buffer waits for the writer: this slot goes without a frame.
                if (stats != nullptr && *slot != left_out) ++stats->writer_behind;
                left_out = *slot;
                continue;
            }
            if (steps.draw_pointer) {
                steps.draw_pointer(buffers.bgra);
                if (stats != nullptr) now = lap(now, stats->pointer);
            }
            bgra_to_nv12(buffers.bgra.data(), std::size_t{shape.width} * 4, shape.scale, shape.out_width, shape.out_height,
                         nv12->data());
            if (stats != nullptr) now = lap(now, stats->convert);
            if (steps.erase_pointer) {
                steps.erase_pointer(buffers.bgra);
                if (stats != nullptr) now = lap(now, stats->pointer);
            }
            writer.write(nv12, *slot * duration, duration);
            if (stats != nullptr) {
                if (!fresh) ++stats->repeats;
                stats->last_slot = *slot;
            }
            fresh = false;
            last_written = *slot;
        }
    }
    VideoWriter::Finished written = writer.finish();
    end.frames = written.frames;
    if (!end.error && written.error) end_writing(end, *written.error);
    if (stats != nullptr) stats->write = written.writing;
    return end;
}

}  // namespace tavrin::recording
