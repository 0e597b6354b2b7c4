// Clocks of the glyph checks' threads (gui/theme/glyph_checks.hpp) as a test makes them: a thread
// runs on its real clock, its own readings counted, until it is held; a held thread waits at its next
// reading of its own clock until the test lets it go, and any other thread that reads its clock
// meanwhile sees `passing` µs more of its time gone at each reading. With `passing` 0 the machine
// gives it none: on the wall clock these clocks give (wall()), a second goes by at each such reading,
// so that a check of it is late however slow the machine, and one of a thread let run never is. Once
// held, a thread's clock stays one the test moves. The first `held` threads made are held from their
// start; hold_all() holds those made before too. Tests end once the threads given up on have ended.
// A test that fails before it lets its threads go still ends: the clocks let them go as they end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "gui/theme/glyph_checks.hpp"
#include "platform/sys/thread_time.hpp"

namespace tavrin::testing {

// What the clocks read, shared with the threads that read them: theirs for as long as they run.
struct GlyphClockState {
    std::mutex lock;
    std::condition_variable let_go;
    int held = 0;
    std::int64_t passing = 20'000;
    bool holding = true;
    bool holding_all = false;
    std::atomic<int> thread_readings{0};
    std::atomic<int> made{0};
    std::atomic<std::int64_t> wall_gone_ms{0};
};

struct GlyphClocks {
    std::shared_ptr<GlyphClockState> state = std::make_shared<GlyphClockState>();
    // The test's hold on them: set before the threads are made, or read.
    int& held = state->held;
    std::int64_t& passing = state->passing;
    std::atomic<int>& thread_readings = state->thread_readings;
    std::atomic<int>& made = state->made;

    GlyphClocks() = default;
    GlyphClocks(const GlyphClocks&) = delete;
    GlyphClocks& operator=(const GlyphClocks&) = delete;
    // However the test ended, no thread stays held: one left waiting would keep the test from ending
    // (its condition variable's end waits for the waiting thread).
    ~GlyphClocks() { release(); }

    std::function<std::int64_t()> wall() const {
        return [shared = state] { return gui::steady_ms() + shared->wall_gone_ms.load(); };
    }

    std::function<ThreadTime()> factory() const {
        return [shared = state]() -> ThreadTime {
            ++shared->made;
            const std::thread::id owner = std::this_thread::get_id();
            auto faked = std::make_shared<bool>(false);  // under `lock`
            {
                std::lock_guard<std::mutex> g(shared->lock);
                if (shared->held > 0) {
                    --shared->held;
                    *faked = true;
                }
            }
            const ThreadTime real = this_thread_time();
            auto spent = std::make_shared<std::atomic<std::int64_t>>(0);
            return [shared, owner, real, spent, faked] {
                const bool mine = std::this_thread::get_id() == owner;
                {
                    std::unique_lock<std::mutex> g(shared->lock);
                    if (shared->holding && shared->holding_all) *faked = true;
                    if (*faked) {
                        if (!mine) {
                            if (shared->passing == 0) shared->wall_gone_ms += 1000;
                            return spent->fetch_add(shared->passing) + shared->passing;
                        }
                        shared->let_go.wait(g, [&] { return !shared->holding; });
                        return spent->load();
                    }
                }
                if (mine) ++shared->thread_readings;
                return real();
            };
        };
    }
    void hold_all() {
        std::lock_guard<std::mutex> g(state->lock);
        state->holding_all = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> g(state->lock);
            state->holding = false;
        }
        state->let_go.notify_all();
    }
};

// Waits for `done` to hold, for at most a minute (a limit that holds on a busy machine).
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace tavrin::testing
