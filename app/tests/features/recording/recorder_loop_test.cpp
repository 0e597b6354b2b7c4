// The capture loop on a scripted clock: the slot grid, black frames, stop, the time limit, a lost
// picture, failures, and the writer thread beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "features/recording/recorder_loop.hpp"
#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The loop's steps on a scripted clock that only the loop's own steps move on. The writer thread
// writes what the loop handed over, reading the clock but never moving it.
struct FakeRecorder {
    std::atomic<nanoseconds> clock{nanoseconds(0)};
    milliseconds picture_every{5};  // a new picture arrives this long into each wait; 0: never
    milliseconds grab_cost{0};      // taking a new picture, after it arrived
    std::vector<Acquired> script;  // results of the first waits, then the normal behaviour
    std::size_t waits = 0;
    milliseconds pointer_cost{0};
    milliseconds message_cost{0};
    std::vector<nanoseconds> pumped_at;  // when the window messages were dispatched
    std::uint64_t pictures = 0;
    bool fresh = false;          // a new picture since the last frame handed over
    std::uint64_t handed = 0;    // frames handed to the writer (seen when the pointer is drawn)
    std::uint64_t repeated = 0;  // of them, frames without a new picture
    bool reopen_works = true;
    std::uint32_t slept = 0;
    std::atomic<bool> stop{false};
    std::uint64_t stop_after = UINT64_MAX;  // frames handed over
    std::atomic<std::uint64_t> elapsed_ms{0};

    // The writer's side, on its thread.
    std::mutex mutex;
    std::condition_variable moved;  // the clock moved on
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> first_luma;
    std::size_t fail_write_at = SIZE_MAX;
    // Each write waits (10 s at most) until the loop's clock reaches this; held_too_long tells
    // when it didn't in time.
    nanoseconds hold_writes_until{0};
    bool held_too_long = false;

    void advance(nanoseconds by) {
        const std::lock_guard lock(mutex);
        clock.store(clock.load() + by);
        moved.notify_all();
    }

    LoopSteps steps(LoopBuffers& buffers) {
        LoopSteps s;
        s.pump_messages = [this] {
            pumped_at.push_back(clock.load());
            advance(message_cost);
        };
        s.elapsed = [this] { return clock.load(); };
        s.acquire = [this, &buffers](std::uint32_t timeout) {
            const std::size_t n = waits++;
            advance(std::chrono::microseconds(100));  // every pass takes a little time
            if (n < script.size()) {
                advance(milliseconds(1));
                return AcquireResult{script[n], script[n] == Acquired::Error ? "bad" : "gone"};
            }
            if (picture_every.count() == 0 || picture_every.count() > timeout) {
                advance(milliseconds(timeout));
                return AcquireResult{Acquired::None, {}, milliseconds(timeout)};
            }
            advance(picture_every + grab_cost);
            std::fill(buffers.bgra.begin(), buffers.bgra.end(), std::uint8_t{255});  // white
            ++pictures;
            fresh = true;
            return AcquireResult{Acquired::New, {}, picture_every};
        };
        s.sleep_ms = [this](std::uint32_t ms) {
            slept += ms;
            advance(milliseconds(ms));
        };
        s.reopen = [this]() -> Status<std::string> {
            if (reopen_works) return ok_unit;
            return err(std::string("denied"));
        };
        s.draw_pointer = [this](std::span<std::uint8_t>) {
            advance(pointer_cost);
            if (!fresh) ++repeated;
            fresh = false;
            if (++handed >= stop_after) stop.store(true);
        };
        s.write_video = [this](std::span<const std::uint8_t> nv12, std::int64_t time,
                               std::int64_t duration) -> Status<std::string> {
            EXPECT_EQ(duration, 333'333);
            std::unique_lock lock(mutex);
            if (!moved.wait_for(lock, std::chrono::seconds(10), [&] { return clock.load() >= hold_writes_until; })) {
                held_too_long = true;
            }
            if (times.size() == fail_write_at) return err(std::string("disk full"));
            times.push_back(time);
            first_luma.push_back(nv12[0]);
            return ok_unit;
        };
        return s;
    }

    LoopEnd run(milliseconds longest, LoopStats* stats = nullptr) {
        LoopShape shape{4, 4, 4, 4, 1, 30, longest};
        LoopBuffers buffers = make_loop_buffers(shape);
        const LoopSteps s = steps(buffers);
        return run_capture_loop(shape, buffers, s, *make_video_writer(shape, s), stop, elapsed_ms, stats);
    }
};

void expect_on_grid(const std::vector<std::int64_t>& times) {
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(times[i] % 333'333, 0) << i;
        if (i > 0) {
            EXPECT_GT(times[i], times[i - 1]) << i;  // a slot is never written twice
        }
    }
}

TEST(CaptureLoop, EverySlotOnceUntilTheLimit) {
    FakeRecorder r;
    const LoopEnd end = r.run(milliseconds(1000));
    EXPECT_FALSE(end.error);
    EXPECT_EQ(end.frames, r.times.size());
    EXPECT_GE(end.frames, 30u);
    EXPECT_EQ(end.frames, 30u);  // slots 0 to 29: slot 30 starts at the limit
    EXPECT_EQ(r.times.front(), 0);
    expect_on_grid(r.times);
    EXPECT_GE(r.elapsed_ms.load(), 960u);
    EXPECT_EQ(r.first_luma.front(), 235);  // white in the limited range
}

TEST(CaptureLoop, BlackFramesAfterHalfASecondWithoutPictures) {
    FakeRecorder r;
    r.picture_every = milliseconds(0);
    const LoopEnd end = r.run(milliseconds(1000));
    EXPECT_FALSE(end.error);
    ASSERT_FALSE(r.times.empty());
    // Waits of 200 ms before the first picture: the first pass past slot 15 (= 30 / 2) is at 0.6 s.
    EXPECT_EQ(r.times.front(), 18 * 333'333);
    EXPECT_EQ(r.first_luma.front(), 16);        // black
    expect_on_grid(r.times);
}

// The pointer is in the frame that is encoded and out of the picture before the next one, also
// when that frame repeats the picture.
TEST(CaptureLoop, ThePointerIsDrawnForEncodingAndErasedAfter) {
    FakeRecorder r;
    r.script = {Acquired::New, Acquired::None, Acquired::None, Acquired::None, Acquired::None, Acquired::None};
    r.picture_every = milliseconds(0);  // no picture after the first: every later frame repeats it
    std::size_t draws = 0, erases = 0, dirty = 0;
    std::uint8_t under = 0;
    LoopShape shape{4, 4, 4, 4, 1, 30, milliseconds(300)};
    LoopBuffers buffers = make_loop_buffers(shape);
    LoopSteps steps = r.steps(buffers);
    steps.draw_pointer = [&](std::span<std::uint8_t> bgra) {
        ++draws;
        dirty += bgra[0] != 0;  // the last pointer still there
        under = bgra[0];
        std::fill(bgra.begin(), bgra.begin() + 4, std::uint8_t{255});
    };
    steps.erase_pointer = [&](std::span<std::uint8_t> bgra) {
        ++erases;
        std::fill(bgra.begin(), bgra.begin() + 4, under);
    };
    const LoopEnd end = run_capture_loop(shape, buffers, steps, *make_video_writer(shape, steps), r.stop, r.elapsed_ms);
    ASSERT_GE(end.frames, 5u);
    EXPECT_EQ(draws, end.frames);
    EXPECT_EQ(erases, end.frames);
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(r.pictures, 0u);  // the scripted first picture only
    for (std::uint8_t luma : r.first_luma) EXPECT_EQ(luma, 235);  // the white pointer on the black picture
    EXPECT_EQ(buffers.bgra[0], 0);
}

TEST(CaptureLoop, SlowPassesSkipSlots) {
    FakeRecorder r;
    r.grab_cost = milliseconds(90);  // longer than a slot: some slots carry no frame
    r.run(milliseconds(1000));
    EXPECT_LT(r.times.size(), 20u);
    expect_on_grid(r.times);
}

// The writer takes its time (an encoder's first frame, a busy machine) while the capture goes on:
// the first write is held until the loop has reached 400 ms, and no slot is lost for it. A loop
// that wrote on its own thread would never get there.
TEST(CaptureLoop, AWriterThatTakesItsTimeHoldsUpNoSlot) {
    FakeRecorder r;
    r.hold_writes_until = milliseconds(400);
    const LoopEnd end = r.run(milliseconds(1000));
    EXPECT_FALSE(r.held_too_long) << "the capture waited for the writer";
    EXPECT_FALSE(end.error);
    EXPECT_EQ(end.frames, 30u);
    ASSERT_EQ(r.times.size(), 30u);
    for (std::size_t i = 0; i < r.times.size(); ++i) EXPECT_EQ(r.times[i], static_cast<std::int64_t>(i) * 333'333) << i;
}

// A writer that falls behind by every buffer there is: the slots meanwhile go without a frame
// (a frame for each of the first video_frame_buffers slots, then none), and what waited is
// still written, in order, before the loop returns.
TEST(CaptureLoop, SlotsGoWithoutAFrameOnlyWhileEveryBufferWaits) {
    FakeRecorder r;
    r.hold_writes_until = milliseconds(3000);  // the limit: nothing is written before the loop ends
    LoopStats stats;
    const LoopEnd end = r.run(milliseconds(3000), &stats);
    EXPECT_FALSE(r.held_too_long);
    EXPECT_FALSE(end.error);
    const std::size_t buffers = video_frame_buffers(4, 4, 30);
    ASSERT_EQ(buffers, 60u);
    EXPECT_EQ(end.frames, buffers);
    ASSERT_EQ(r.times.size(), buffers);
    expect_on_grid(r.times);
    EXPECT_EQ(r.times.back(), 59 * 333'333);
    EXPECT_EQ(stats.writer_behind, 30u);  // slots 60 to 89
}

// A pass that began before the limit and whose wait and grab ran past it writes no frame there:
// the video ends by the limit, as the recording's duration does.
TEST(CaptureLoop, NoFrameStartsAtOrAfterTheLimit) {
    for (const milliseconds grab : {milliseconds(0), milliseconds(12), milliseconds(40), milliseconds(70)}) {
        FakeRecorder r;
        r.grab_cost = grab;
        const LoopEnd end = r.run(milliseconds(1000));
        EXPECT_FALSE(end.error);
        ASSERT_FALSE(r.times.empty()) << grab.count();
        expect_on_grid(r.times);
        EXPECT_LE(r.times.back() + 333'333, 10'000'000) << grab.count() << " ms grabs: the last frame ends by the limit";
        EXPECT_GE(end.elapsed, milliseconds(1000)) << grab.count();
    }
}

// The time in writes is what the writer's clock says passed inside them, and nothing else: each
// write here takes 7 ms of a clock that only the writes move on.
TEST(VideoWriterTest, CountsTheTimeSpentInWrites) {
    std::atomic<nanoseconds> clock{nanoseconds(0)};
    VideoWriter writer(
        16, 4,
        [&](std::span<const std::uint8_t>, std::int64_t, std::int64_t) -> Status<std::string> {
            clock.store(clock.load() + milliseconds(7));
            return ok_unit;
        },
        nullptr, [&] { return clock.load(); });
    for (int i = 0; i < 10; ++i) {
        std::vector<std::uint8_t>* buffer = writer.free_buffer();
        while (buffer == nullptr) {
            std::this_thread::yield();
            buffer = writer.free_buffer();
        }
        writer.write(buffer, i * 333'333, 333'333);
    }
    const VideoWriter::Finished done = writer.finish();
    EXPECT_EQ(done.frames, 10u);
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.writing, milliseconds(70));
}

TEST(CaptureLoop, StopAndZeroLimit) {
    FakeRecorder stopped;
    stopped.stop_after = 3;
    EXPECT_EQ(stopped.run(milliseconds(60'000)).frames, 3u);

    FakeRecorder none;
    const LoopEnd end = none.run(milliseconds(0));
    EXPECT_EQ(end.frames, 0u);
    EXPECT_EQ(none.waits, 0u);
    EXPECT_EQ(none.elapsed_ms.load(), 0u);
}

TEST(CaptureLoop, EndingsByError) {
    struct Case {
        std::vector<Acquired> script;
        bool reopen_works;
        std::size_t fail_write_at;
        std::optional<std::string> want;
        std::optional<std::string> detail;  // for capture.log: the system's words stay there
        std::uint32_t slept;
    };
    const Case cases[] = {
        {{Acquired::Lost}, true, SIZE_MAX, std::nullopt, std::nullopt, 100},
        {{Acquired::Lost}, false, SIZE_MAX, "The screen couldn't be captured any more.",
         "the screen can't be captured any more: denied", 100},
        {{Acquired::Error}, true, SIZE_MAX, "Capturing the screen failed.", "capturing the screen failed: bad", 0},
        {{}, true, 2, "The video couldn't be written any more.", "the video couldn't be written: disk full", 0},
    };
    for (const Case& c : cases) {
        FakeRecorder r;
        r.script = c.script;
        r.reopen_works = c.reopen_works;
        r.fail_write_at = c.fail_write_at;
        const LoopEnd end = r.run(milliseconds(300));
        EXPECT_EQ(end.error, c.want);
        EXPECT_EQ(end.detail, c.detail);
        EXPECT_EQ(r.slept, c.slept);
        if (c.fail_write_at != SIZE_MAX) {
            EXPECT_EQ(end.frames, c.fail_write_at);
        }
    }
}

// The frame window's messages are dispatched at the first pass and then at most every 50 ms, not
// in every pass: under Wine each look at an empty queue costs wineserver round trips.
TEST(CaptureLoop, WindowMessagesAtMostEvery50Ms) {
    FakeRecorder r;  // a new picture 5 ms into each wait: a pass a slot
    const LoopEnd end = r.run(milliseconds(1000));
    ASSERT_FALSE(r.pumped_at.empty());
    EXPECT_EQ(r.pumped_at.front(), nanoseconds(0));
    for (std::size_t i = 1; i < r.pumped_at.size(); ++i) {
        const nanoseconds gap = r.pumped_at[i] - r.pumped_at[i - 1];
        EXPECT_GE(gap, milliseconds(50)) << i;
        EXPECT_LT(gap, milliseconds(50) + milliseconds(34)) << i << ": no later than the pass after";
    }
    EXPECT_GE(end.frames, 30u) << "every slot still written";
    EXPECT_LE(r.pumped_at.size(), 21u) << "not once a pass (" << r.waits << " passes)";
}

// The benchmark's figures come from the loop's own clock; asking for them changes nothing else.
TEST(CaptureLoop, StatsTellWhereTheTimeWent) {
    struct Case {
        milliseconds picture_every, grab_cost, pointer_cost, message_cost;
    };
    const Case cases[] = {
        {milliseconds(5), milliseconds(10), milliseconds(2), milliseconds(1)},
        {milliseconds(0), milliseconds(1), milliseconds(0), milliseconds(0)},   // black frames only: every one a repeat
        {milliseconds(5), milliseconds(90), milliseconds(0), milliseconds(0)},  // slower than a slot: slots are skipped
        {milliseconds(5), milliseconds(1), milliseconds(0), milliseconds(40)},  // slow message dispatch skips slots too
    };
    for (const Case& c : cases) {
        FakeRecorder plain, measured;
        for (FakeRecorder* r : {&plain, &measured}) {
            r->picture_every = c.picture_every;
            r->grab_cost = c.grab_cost;
            r->pointer_cost = c.pointer_cost;
            r->message_cost = c.message_cost;
        }
        LoopStats stats;
        const LoopEnd a = plain.run(milliseconds(1000));
        const LoopEnd b = measured.run(milliseconds(1000), &stats);
        EXPECT_EQ(a.frames, b.frames);
        EXPECT_EQ(plain.times, measured.times);

        EXPECT_EQ(stats.passes, measured.waits);
        EXPECT_EQ(stats.pictures, measured.pictures);
        // acquire less its idle time
        EXPECT_EQ(stats.grab, std::chrono::microseconds(100) * measured.waits +
                                  c.grab_cost * static_cast<std::int64_t>(measured.pictures));
        EXPECT_EQ(stats.pointer, c.pointer_cost * b.frames);
        EXPECT_EQ(stats.convert, nanoseconds(0));  // the scripted clock stands still meanwhile
        // stats.write isn't looked at here: the writer thread reads this clock while the loop moves
        // it on, so a write that a busy machine interrupts spans the loop's time (the writer's own
        // clock is tested below).
        EXPECT_EQ(stats.messages, c.message_cost * static_cast<std::int64_t>(measured.pumped_at.size()));
        EXPECT_EQ(stats.writer_behind, 0u);
        ASSERT_FALSE(measured.times.empty());
        EXPECT_EQ(stats.last_slot, measured.times.back() / 333'333);
        EXPECT_EQ(stats.repeats, measured.repeated);
        if (c.picture_every.count() == 0) {
            EXPECT_EQ(stats.repeats, b.frames);
        } else if (c.grab_cost + c.message_cost < milliseconds(33)) {
            EXPECT_EQ(stats.repeats, 0u);  // a new picture before every slot
        }
        const auto passes_time = stats.messages + stats.waiting + stats.grab + stats.pointer;
        EXPECT_EQ(passes_time, b.elapsed) << "every moment of the loop is in one stage";
        const std::int64_t skipped = stats.last_slot + 1 - static_cast<std::int64_t>(b.frames);
        if (c.grab_cost + c.message_cost > milliseconds(33)) {
            EXPECT_GT(skipped, 0);
        } else if (c.picture_every.count() != 0) {
            EXPECT_EQ(skipped, 0);
        }
    }
}

}  // namespace
}  // namespace tavrin::recording
