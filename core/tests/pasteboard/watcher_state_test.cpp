#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "pasteboard/watcher_state.hpp"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds time_of(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(WatcherWait, WithoutAChangeReturnsAfterItsTimeout) {
    WatcherShared w;
    const auto took = time_of([&] { w.wait_for_change(120ms); });
    EXPECT_GE(took, 120ms);
    EXPECT_LT(took, 2000ms);
}

TEST(WatcherWait, ChangesBeforeTheWaitEndOneWaitAtOnce) {
    WatcherShared w;
    for (int i = 0; i < 10; ++i) w.flag_change();
    EXPECT_LT(time_of([&] { w.wait_for_change(5000ms); }), 1000ms);
    // The flag was cleared: the next wait runs into its timeout.
    EXPECT_GE(time_of([&] { w.wait_for_change(100ms); }), 100ms);
}

TEST(WatcherWait, AChangeDuringTheWaitWakesIt) {
    WatcherShared w;
    std::thread changer([&] {
        std::this_thread::sleep_for(50ms);
        w.flag_change();
    });
    const auto took = time_of([&] { w.wait_for_change(10000ms); });
    changer.join();
    EXPECT_GE(took, 40ms);
    EXPECT_LT(took, 5000ms);
}

TEST(WatcherWait, TimeoutClearsAFlagRaisedLate) {
    WatcherShared w;
    w.wait_for_change(1ms);
    w.flag_change();
    w.wait_for_change(0ms);  // ends at once and takes the change
    EXPECT_GE(time_of([&] { w.wait_for_change(80ms); }), 80ms);
}

TEST(WatcherWait, HugeTimeoutStillEndsOnAChange) {
    // Timeouts whose deadline can't be computed on the clock: the wait must neither end at once
    // (a deadline that wrapped into the past) nor miss the change.
    const std::chrono::milliseconds huge[] = {std::chrono::milliseconds::max(), std::chrono::milliseconds::max() / 2,
                                              std::chrono::hours(24 * 365 * 1000)};
    for (const std::chrono::milliseconds timeout : huge) {
        auto w = std::make_shared<WatcherShared>();
        auto flagged = std::make_shared<std::atomic<bool>>(false);
        std::promise<bool> ended;
        std::future<bool> ended_after_the_change = ended.get_future();
        std::thread waiter([w, flagged, timeout, ended = std::move(ended)]() mutable {
            w->wait_for_change(timeout);
            ended.set_value(flagged->load());
        });
        std::this_thread::sleep_for(30ms);  // let the waiter start waiting (the result holds either way)
        flagged->store(true);
        w->flag_change();
        if (ended_after_the_change.wait_for(30s) != std::future_status::ready) {
            waiter.detach();  // it owns what it uses; the test has failed
            ADD_FAILURE() << "a change did not end a wait of " << timeout.count() << " ms";
            continue;
        }
        waiter.join();
        EXPECT_TRUE(ended_after_the_change.get()) << "a wait of " << timeout.count() << " ms ended before the change";
    }
}

TEST(WatcherRequests, OnlyRegisteredRequestsAreTakenAndOnlyOnce) {
    WatcherShared w;
    int a = 0, b = 0, foreign = 0;
    EXPECT_FALSE(w.take_request(nullptr));
    EXPECT_FALSE(w.take_request(&a));
    w.add_request(&a);
    w.add_request(&b);
    EXPECT_FALSE(w.take_request(&foreign));
    EXPECT_TRUE(w.take_request(&b));
    EXPECT_FALSE(w.take_request(&b));  // a second message with the same address does nothing
    w.remove_request(&b);              // the sender's clean-up after its answer
    w.remove_request(&a);              // a request that was never answered
    EXPECT_FALSE(w.take_request(&a));
}

TEST(WatcherRequests, RequestsFromManyThreads) {
    WatcherShared w;
    constexpr int per_thread = 500;
    std::atomic<int> taken{0};
    auto sender = [&] {
        for (int i = 0; i < per_thread; ++i) {
            int request = i;
            w.add_request(&request);
            if (w.take_request(&request)) ++taken;
            w.remove_request(&request);
        }
    };
    std::thread t1(sender), t2(sender), t3(sender);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(taken.load(), 3 * per_thread);
}

TEST(WatcherClosing, OnlyTheOwnerCloses) {
    WatcherShared w;
    EXPECT_FALSE(w.closing());
    w.begin_closing();
    EXPECT_TRUE(w.closing());
}

TEST(WindowHandoff, ReportedWindowReachesTheStarter) {
    WindowHandoff h;
    std::thread t([&] { EXPECT_TRUE(h.report(0x1234)); });
    EXPECT_EQ(h.await(), std::uintptr_t{0x1234});
    t.join();
    EXPECT_FALSE(h.report(0x5678));  // one report only
    EXPECT_EQ(h.await(), std::uintptr_t{0x1234});
}

TEST(WindowHandoff, FailureIsReportedAsZero) {
    WindowHandoff h;
    EXPECT_TRUE(h.report(0));
    EXPECT_EQ(h.await(), std::uintptr_t{0});
}

TEST(WindowHandoff, TheStarterWaitsForAWindowThatComesLate) {
    // A busy machine: the window comes long after the starter began waiting, and is still taken.
    WindowHandoff h;
    std::thread t([&] {
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(h.report(0x1234));
    });
    EXPECT_EQ(h.await(), std::uintptr_t{0x1234});
    t.join();
}

}  // namespace
}  // namespace tavrin
