// The unbounded channel and the fill-once slot under several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "state/shared/channel.hpp"
#include "state/shared/once_slot.hpp"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

TEST(ChannelTest, KeepsOrderAndDrainsEverything) {
    auto [tx, rx] = make_channel<int>();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tx.send(i));
    EXPECT_EQ(rx.try_recv(), std::optional<int>(0));
    EXPECT_EQ(rx.drain(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(rx.try_recv(), std::nullopt);
    EXPECT_TRUE(rx.drain().empty());
}

TEST(ChannelTest, SendingToAGoneReceiverDropsTheValue) {
    auto [tx, rx] = make_channel<int>();
    { Receiver<int> gone = std::move(rx); }
    EXPECT_FALSE(tx.send(1));
    EXPECT_FALSE(Sender<int>().send(1));  // an empty sender
}

TEST(ChannelTest, RecvForReportsWhatHappened) {
    auto [tx, rx] = make_channel<int>();
    std::optional<int> got;
    EXPECT_EQ(rx.recv_for(20ms, &got), RecvStatus::TimedOut);
    tx.send(7);
    EXPECT_EQ(rx.recv_for(0ms, &got), RecvStatus::Received);
    EXPECT_EQ(got, std::optional<int>(7));

    // A pending value is still delivered after the last sender went; then the channel is closed.
    tx.send(8);
    { Sender<int> last = std::move(tx); }
    EXPECT_EQ(rx.recv_for(1000ms, &got), RecvStatus::Received);
    EXPECT_EQ(got, std::optional<int>(8));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.recv_for(5000ms), RecvStatus::Closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST(ChannelTest, WaitEndsWhenTheSenderThreadEnds) {
    auto [tx, rx] = make_channel<int>();
    std::thread t([s = std::move(tx)]() mutable {
        std::this_thread::sleep_for(30ms);
        Sender<int> dropped = std::move(s);  // ends without sending
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.recv_for(5000ms), RecvStatus::Closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    t.join();
}

TEST(ChannelTest, CopiedSendersKeepItOpen) {
    auto [tx, rx] = make_channel<int>();
    Sender<int> copy = tx;
    { Sender<int> gone = std::move(tx); }
    EXPECT_EQ(rx.recv_for(10ms), RecvStatus::TimedOut);
    copy.send(3);
    EXPECT_EQ(rx.recv_for(10ms), RecvStatus::Received);
}

TEST(ChannelTest, ManySendersOneReceiver) {
    auto [tx, rx] = make_channel<int>();
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&tx = tx, t] {
            for (int i = 0; i < kEach; ++i) tx.send(t * kEach + i);
        });
    }
    std::set<int> seen;
    std::vector<int> last(kThreads, -1);
    while (seen.size() < static_cast<std::size_t>(kThreads * kEach)) {
        for (int v : rx.drain()) {
            EXPECT_TRUE(seen.insert(v).second);
            EXPECT_GT(v % kEach, last[v / kEach]);  // each sender's values arrive in order
            last[v / kEach] = v % kEach;
        }
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(rx.drain().empty());
}

TEST(OnceSlotTest, FirstFillWins) {
    OnceSlot<std::string> slot;
    EXPECT_FALSE(slot.filled());
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_TRUE(slot.fill("first"));
    EXPECT_FALSE(slot.fill("second"));
    ASSERT_NE(slot.get(), nullptr);
    EXPECT_EQ(*slot.get(), "first");
}

TEST(OnceSlotTest, RacingFillsLeaveExactlyOneValue) {
    OnceSlot<int> slot;
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            if (slot.fill(t)) ++winners;
            // A losing fill may return while the winner is still storing its value.
            if (const int* v = slot.get()) {
                EXPECT_GE(*v, 0);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_TRUE(slot.filled());
}

}  // namespace
}  // namespace tavrin
