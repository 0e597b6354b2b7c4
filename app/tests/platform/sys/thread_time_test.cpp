#include "platform/sys/thread_time.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrin {
namespace {

using namespace std::chrono_literals;

TEST(ThreadTime, CountsTheWorkOfItsThreadAsAnotherThreadReadsIt) {
    // A thread works until its own clock says 100 ms, then waits: another thread reads as much.
    ThreadTime clock;
    std::mutex lock;
    std::condition_variable changed;
    bool worked = false;
    bool may_end = false;
    std::thread worker([&] {
        ThreadTime own = this_thread_time();
        const std::int64_t start = own();
        const auto limit = std::chrono::steady_clock::now() + 60s;  // holds on a busy machine
        volatile std::uint64_t spin = 0;
        while (own() - start < 100'000 && std::chrono::steady_clock::now() < limit) spin = spin + 1;
        std::unique_lock<std::mutex> hold(lock);
        clock = own;
        worked = true;
        changed.notify_all();
        changed.wait(hold, [&] { return may_end; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return worked; });
    }
    EXPECT_GE(clock(), 100'000);
    {
        std::lock_guard<std::mutex> hold(lock);
        may_end = true;
    }
    changed.notify_all();
    worker.join();
}

TEST(ThreadTime, ASleepingThreadDoesNoWork) {
    const ThreadTime own = this_thread_time();
    const std::int64_t before = own();
    std::this_thread::sleep_for(300ms);
    // The clocks of Windows and Wine move in steps of 16 and 10 ms.
    EXPECT_LT(own() - before, 100'000);
}

}  // namespace
}  // namespace tavrin
