/*
 * Checks that start_thread and start_detached_thread run their body on another thread and that the
 * body may own what it captures. Joined threads hand results back through captured references,
 * which the test reads only after join(). The detached thread can't be joined, so it reports
 * through a promise, and the release of its captures is polled for with eventually().
 */
#include "base/start_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace tavrin {
namespace {

TEST(StartThread, RunsTheBodyOnANewThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ran_on;
    auto thread = start_thread("test-body", [&ran_on] { ran_on = std::this_thread::get_id(); });
    ASSERT_TRUE(thread.ok());
    thread->join();
    // A default id belongs to no thread, so this fails if the body never ran.
    EXPECT_NE(ran_on, std::thread::id());
    EXPECT_NE(ran_on, caller);
}

TEST(StartThread, TheBodyMayOwnWhatItCarries) {
    auto value = std::make_unique<int>(7);
    int seen = 0;
    // The unique_ptr makes the lambda move-only, so start_thread has to take it without copying.
    // It is `mutable` because the body moves the pointer out again.
    auto thread = start_thread("test-owned", [value = std::move(value), &seen]() mutable {
        const std::unique_ptr<int> mine = std::move(value);
        seen = *mine;
    });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_EQ(seen, 7);
}

#if defined(__linux__)
TEST(StartThread, TheThreadCarriesItsName) {
    std::string name;
    auto thread = start_thread("test-named", [&name] {
        // Linux limits a thread name to 16 bytes with its terminator; "test-named" needs 11.
        char buffer[16] = {};
        if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) == 0) name = buffer;
    });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_EQ(name, "test-named");
}
#endif

// Waits up to 20 s for `done`.
bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the clock, so one that already holds succeeds at once. The
    // steady clock is unaffected by changes to the system time.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(StartDetachedThread, RunsTheBodyAndThenFreesWhatItCarries) {
    const std::thread::id caller = std::this_thread::get_id();
    auto carried = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = carried;
    // The thread's own: nobody waits for it to let go.
    auto ran_on = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> ran = ran_on->get_future();
    // `carried` is moved in, leaving the closure as the owner; a reference kept by the test would
    // stop `watch` from ever expiring.
    ASSERT_TRUE(start_detached_thread("test-detached", [carried = std::move(carried), ran_on]() mutable {
                    // A wrong value is reported as the default id, which the check on `id` below
                    // catches.
                    ran_on->set_value(*carried == 7 ? std::this_thread::get_id() : std::thread::id());
                }).ok());
    // The time limit turns a body that never runs into a failure instead of a hang.
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::thread::id id = ran.get();
    EXPECT_NE(id, std::thread::id());
    EXPECT_NE(id, caller);
    // The promise is fulfilled while the body still runs, so its captures may live a moment longer
    // and have to be waited for.
    EXPECT_TRUE(eventually([&watch] { return watch.expired(); })) << "the body's captures outlived the thread";
}

}  // namespace
}  // namespace tavrin
