// The job queue that runs pastes one at a time: order, one job at a time across producers, the
// worker's life, and a worker that can't be started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/shared/job_queue.hpp"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

// What the jobs did, in order, from any thread.
class Steps {
public:
    // Notifies under the lock: a test that saw the last step may end and take this with it.
    void add(std::string step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
        changed_.notify_all();
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    bool wait_for_count(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return steps_.size() >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> steps_;
};

// A gate a job waits at until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, 10s, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The steps of a paste, faked: the clipboard write, the wait for the keys to come up, Ctrl+V.
JobQueue::Job paste(Steps& steps, std::string item, Gate* keys_up = nullptr) {
    return [&steps, item, keys_up] {
        steps.add("copy " + item);
        if (keys_up != nullptr) steps.add(keys_up->wait() ? "keys up " + item : "keys still held " + item);
        steps.add("Ctrl+V " + item);
    };
}

TEST(JobQueueTest, APasteAskedForWhileOneWaitsRunsAfterIt) {
    // Quick paste 1 and then 2 with the modifiers still held: the first paste has put its item on
    // the clipboard and waits for the keys; the second must not put its own there meanwhile.
    JobQueue queue(detached_workers("paste"));
    Steps steps;
    Gate keys_up;
    ASSERT_TRUE(queue.push(paste(steps, "A", &keys_up)));
    ASSERT_TRUE(steps.wait_for_count(1));
    ASSERT_TRUE(queue.push(paste(steps, "B")));
    keys_up.open();
    ASSERT_TRUE(steps.wait_for_count(5));
    EXPECT_EQ(steps.get(), (std::vector<std::string>{"copy A", "keys up A", "Ctrl+V A", "copy B", "Ctrl+V B"}));
}

TEST(JobQueueTest, JobsFromManyThreadsRunOneAtATimeInTheOrderEachAskedForThem) {
    JobQueue queue(detached_workers("paste"));
    constexpr int kThreads = 4;
    constexpr int kJobs = 50;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::mutex mutex;
    std::vector<std::vector<int>> ran(kThreads);
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int n = 0; n < kJobs; ++n) {
                queue.push([&, t, n] {
                    if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
                    std::this_thread::yield();
                    {
                        std::lock_guard lock(mutex);
                        ran[t].push_back(n);
                    }
                    running.fetch_sub(1);
                    done.fetch_add(1);
                });
            }
        });
    }
    for (std::thread& p : producers) p.join();
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (done.load() < kThreads * kJobs && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(done.load(), kThreads * kJobs);
    EXPECT_EQ(overlaps.load(), 0);
    std::vector<int> in_order(kJobs);
    for (int n = 0; n < kJobs; ++n) in_order[n] = n;
    std::lock_guard lock(mutex);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ran[t], in_order) << "producer " << t;
}

TEST(JobQueueTest, TheWorkerEndsWhenNothingWaitsAndAJobAddedByAJobRunsAfterIt) {
    // A worker that runs on the caller's thread shows the worker's life without timing.
    int starts = 0;
    JobQueue queue([&](std::function<void()> work) {
        ++starts;
        work();
        return true;
    });
    Steps steps;
    queue.push([&] {
        steps.add("first begins");
        queue.push([&] { steps.add("second"); });
        steps.add("first ends");
    });
    EXPECT_EQ(steps.get(), (std::vector<std::string>{"first begins", "first ends", "second"}));
    EXPECT_EQ(starts, 1);
    queue.push([&] { steps.add("third"); });
    EXPECT_EQ(starts, 2);  // the first worker had ended
    EXPECT_EQ(steps.get().back(), "third");
}

TEST(JobQueueTest, AWorkerThatCantStartDropsTheJobAndTheNextPushTriesAgain) {
    bool can_start = false;
    int starts = 0;
    JobQueue queue([&](std::function<void()> work) {
        ++starts;
        if (!can_start) return false;
        work();
        return true;
    });
    Steps steps;
    EXPECT_FALSE(queue.push([&] { steps.add("dropped"); }));
    can_start = true;
    EXPECT_TRUE(queue.push([&] { steps.add("runs"); }));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(steps.get(), std::vector<std::string>{"runs"});
}

TEST(JobQueueTest, AJobMayOutliveTheQueue) {
    Steps steps;
    Gate go;
    {
        JobQueue queue(detached_workers("paste"));
        queue.push([&] {
            go.wait();
            steps.add("ran");
        });
        queue.push([&] { steps.add("ran next"); });
    }
    go.open();
    ASSERT_TRUE(steps.wait_for_count(2));
    EXPECT_EQ(steps.get(), (std::vector<std::string>{"ran", "ran next"}));
}

}  // namespace
}  // namespace tavrin
