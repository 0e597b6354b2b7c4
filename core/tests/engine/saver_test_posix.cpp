// Reading never waits for writing: while a save of history.json is held up (its temporary file is a
// pipe nobody reads yet, a disk that doesn't answer), copies are still taken as they come and requests
// answered, and the closing's wait has its limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "engine_test_support.hpp"
#include "history/files.hpp"
#include "support/item_files.hpp"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Lets the write held at `pipe` go on: the writer, waiting in its open, gets a reader; the pipe's name
// goes at once, so that a later try writes a plain file; what is written is read to its end. A pipe
// can't be flushed, so the held save fails.
void release_held_write(const fs::path& pipe) {
    const int reader = ::open(pipe.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    fs::remove(pipe);
    char buffer[65536];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
}

TEST(SaverHeldUp, CopiesAndRequestsDontWaitForAWrite) {
    ScratchDir dir("held-write");
    TestEngine t(dir);
    t.set_first_save_retry(milliseconds(20));
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("before");
    t.saved();
    const fs::path pipe = dir / ("history.tmp-" + std::to_string(current_process_id()));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // The save of the first copy opens the pipe and waits there for a reader.
    std::future<std::vector<std::string>> copying = std::async(std::launch::async, [&] {
        std::vector<std::string> replies;
        for (int i = 0; i < 20; ++i) {
            t.request("fixture.copy", R"({"text":"copy )" + std::to_string(i) + "\"}");
            replies.push_back(t.request("watch.poll"));
        }
        replies.push_back(t.request("history.pin", "{\"id\":\"" + text_id("copy 3") + "\",\"pinned\":true}"));
        return replies;
    });
    const bool answered = copying.wait_for(std::chrono::seconds(30)) == std::future_status::ready;

    release_held_write(pipe);
    ASSERT_TRUE(answered) << "a copy or a request waited for the held write";

    const std::vector<std::string> replies = copying.get();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(replies[i], R"({"ok":{"added":true}})") << i;
    EXPECT_EQ(replies[20], "{\"ok\":{}}");
    EXPECT_EQ(t.ids().size(), 21u);

    // Everything is on disk once the write can be made.
    ASSERT_TRUE(t.events.wait_for(
        R"({"kind":"save","message":"The history is saved again, with the copies that couldn't be saved before.","type":"resolved"})",
        std::chrono::seconds(30))) << ::testing::PrintToString(t.events.take());
    t.saved();
    auto history = testing::read_item_file(path_to_utf8(dir / "history.json"));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 20u);
    auto pins = testing::read_item_file(path_to_utf8(dir / "pinned.json"));
    ASSERT_TRUE(pins.ok() && pins->has_value());
    ASSERT_EQ((*pins)->items.size(), 1u);
    EXPECT_EQ((*pins)->items[0].text, "copy 3");
}

// The closing waits for a held write no longer than its limit.
TEST(SaverHeldUp, TheClosingWaitsForAHeldWriteNoLongerThanItsLimit) {
    ScratchDir dir("held-close");
    TestEngine t(dir);
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.saved();
    const fs::path pipe = dir / ("history.tmp-" + std::to_string(current_process_id()));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    t.copy_text("held");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.engine->close(milliseconds(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    release_held_write(pipe);  // so that the engine can end
}

}  // namespace
}  // namespace tavrin::testing
