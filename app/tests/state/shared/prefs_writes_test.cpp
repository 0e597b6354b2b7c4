// The preferences' writer: whoever asks never waits for the write, the newest preferences win, a
// change asked for while a write runs is written after it, and waiting for the writes ends when
// every change had its write.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "state/shared/prefs_writes.hpp"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

// A write that waits until let go, as one waits for a file another program holds.
struct HeldFile {
    std::mutex mutex;
    std::condition_variable cv;
    bool let_go = false;
    std::vector<std::string> written;  // skipped_version of each write, in order
    std::atomic<int> told{0};

    void release() {
        {
            std::lock_guard lock(mutex);
            let_go = true;
        }
        cv.notify_all();
    }
    Status<std::string> write(const Prefs& p) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return let_go; });
        written.push_back(p.skipped_version);
        return ok_unit;
    }
};

Prefs version(std::string v) {
    Prefs p;
    p.skipped_version = std::move(v);
    return p;
}

// One change, numbered and asked at once.
void ask_now(PrefsWrites& writes, Prefs prefs) { writes.ask(std::move(prefs), writes.number_change()); }

TEST(PrefsWrites, AskingNeverWaitsAndTheNewestWins) {
    HeldFile file;
    {
        PrefsWrites writes(detached_workers("prefs-test"), [&](const Prefs& p) { return file.write(p); },
                           [&](const Status<std::string>&) { ++file.told; });
        // Asked on a thread of their own while the file is held: asks that waited for the write
        // would not be over before the file is let go.
        std::mutex mutex;
        std::condition_variable cv;
        bool asked = false;
        std::thread asker([&] {
            ask_now(writes, version("1"));
            ask_now(writes, version("2"));
            ask_now(writes, version("3"));
            {
                std::lock_guard lock(mutex);
                asked = true;
            }
            cv.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return asked; })) << "an ask waited for the held file";
        }
        EXPECT_FALSE(writes.wait_written(0ms)) << "nothing is written while the file is held";
        file.release();
        asker.join();
        ASSERT_TRUE(writes.wait_written(10s));
    }
    // "1" was taken before the others came; "2" and "3" are written as one, the newest.
    ASSERT_FALSE(file.written.empty());
    EXPECT_EQ(file.written.back(), "3");
    EXPECT_LE(file.written.size(), 2u);
    EXPECT_EQ(file.told.load(), static_cast<int>(file.written.size()));
}

TEST(PrefsWrites, WithoutAThreadTheWriteRunsAtOnce) {
    std::vector<std::string> written;
    PrefsWrites writes([](std::function<void()>) { return false; },
                       [&](const Prefs& p) -> Status<std::string> {
                           written.push_back(p.skipped_version);
                           return err(std::string("disk full"));
                       },
                       [](const Status<std::string>&) {});
    ask_now(writes, version("a"));
    EXPECT_EQ(written, std::vector<std::string>{"a"});
    EXPECT_TRUE(writes.wait_written(0ms));
}

// Changes are numbered in their order under the preferences' lock and asked after it: an ask older
// than one already asked is dropped, and a numbered change is waited for before it is asked.
TEST(PrefsWrites, AnOlderChangeAskedLateIsDropped) {
    std::vector<std::string> written;
    PrefsWrites writes([](std::function<void()>) { return false; },
                       [&](const Prefs& p) -> Status<std::string> {
                           written.push_back(p.skipped_version);
                           return ok_unit;
                       },
                       [](const Status<std::string>&) {});
    const std::uint64_t first = writes.number_change();
    const std::uint64_t second = writes.number_change();
    EXPECT_FALSE(writes.wait_written(0ms)) << "a numbered change not asked yet is not written";
    writes.ask(version("second"), second);
    writes.ask(version("first"), first);
    EXPECT_EQ(written, std::vector<std::string>{"second"});
    EXPECT_TRUE(writes.wait_written(0ms));
}

// With no thread to write on, whoever asks writes, but never beside a write that runs: that one
// takes the change when it is done, and the ask returns at once.
TEST(PrefsWrites, WithoutAThreadOneWriteRunsAtATime) {
    HeldFile file;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> started{false};
    PrefsWrites writes([](std::function<void()>) { return false; },
                       [&](const Prefs& p) {
                           most = std::max(most.load(), ++running);
                           started = true;
                           auto written = file.write(p);
                           --running;
                           return written;
                       },
                       [&](const Status<std::string>&) { ++file.told; });
    std::thread first([&] { ask_now(writes, version("1")); });
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!started && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_TRUE(started.load()) << "the first write never began";
    auto second = std::async(std::launch::async, [&] { ask_now(writes, version("2")); });
    const bool returned = second.wait_for(10s) == std::future_status::ready;
    file.release();
    first.join();
    second.wait();
    EXPECT_TRUE(returned) << "an ask waited for another's write";
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(file.written, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(file.told.load(), 2);
    EXPECT_TRUE(writes.wait_written(0ms));
}

// A write that outlasts the owner's wait ends on its own and reports to nobody: the report's owner
// has gone.
TEST(PrefsWrites, AWriteThatOutlastsTheOwnersWaitIsToldToNobody) {
    HeldFile file;
    std::vector<std::thread> workers;
    {
        PrefsWrites writes(
            [&](std::function<void()> work) {
                workers.emplace_back(std::move(work));
                return true;
            },
            [&](const Prefs& p) { return file.write(p); }, [&](const Status<std::string>&) { ++file.told; }, 20ms);
        ask_now(writes, version("late"));
    }
    file.release();
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(file.written, std::vector<std::string>{"late"});
    EXPECT_EQ(file.told.load(), 0);
}

// What is asked is written before the writer goes.
TEST(PrefsWrites, TheLastChangeIsWrittenBeforeTheWriterGoes) {
    HeldFile file;
    std::thread later;
    {
        PrefsWrites writes(detached_workers("prefs-test"), [&](const Prefs& p) { return file.write(p); },
                           [](const Status<std::string>&) {});
        ask_now(writes, version("last"));
        later = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            file.release();
        });
    }
    later.join();
    EXPECT_EQ(file.written, std::vector<std::string>{"last"});
}

}  // namespace
}  // namespace tavrin
