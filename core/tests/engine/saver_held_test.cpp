// Reading never waits for writing: while a save of the item files is held up (a write that doesn't
// return, as on a disk that doesn't answer), copies are still taken as they come and requests
// answered, and the closing's wait has its limit.
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/files.hpp"
#include "support/item_files.hpp"

namespace tavrin::testing {
namespace {

using std::chrono::milliseconds;

// Holds the saver's next write of the item files until let go: the round waits in it outside the
// history lock, where a write to a disk that doesn't answer would wait. Made while no round runs.
class HeldWrite {
public:
    explicit HeldWrite(TestEngine& t) {
        SaverState& saver = t.engine->shared().saver;
        std::lock_guard lock(saver.mutex);
        saver.before_write = [state = state_] {
            std::unique_lock hold(state->mutex);
            state->entered = true;
            state->changed.notify_all();
            state->changed.wait(hold, [&] { return state->released; });
        };
    }
    ~HeldWrite() { release(); }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    // Whether a write is held (or was) by the end of `limit`.
    bool entered(milliseconds limit) {
        std::unique_lock hold(state_->mutex);
        return state_->changed.wait_for(hold, limit, [&] { return state_->entered; });
    }
    // The held write goes on, and so does every later one.
    void release() {
        std::lock_guard hold(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(SaverHeldUp, CopiesAndRequestsDontWaitForAWrite) {
    ScratchDir dir("held-write");
    TestEngine t(dir);
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("before");
    t.saved();
    HeldWrite held(t);
    // The save of the next copy waits in its write.
    t.copy_text("held up");
    ASSERT_TRUE(held.entered(std::chrono::seconds(10)));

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

    held.release();
    ASSERT_TRUE(answered) << "a copy or a request waited for the held write";

    const std::vector<std::string> replies = copying.get();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(replies[i], R"({"ok":{"added":true}})") << i;
    EXPECT_EQ(replies[20], "{\"ok\":{}}");
    EXPECT_EQ(t.ids().size(), 22u);

    // Everything is on disk once the write can be made.
    t.saved();
    auto history = testing::read_item_file(path_to_utf8(dir / "history.json"));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 21u);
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
    HeldWrite held(t);
    t.copy_text("held");
    ASSERT_TRUE(held.entered(std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.engine->close(milliseconds(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    held.release();  // so that the engine can end
}

}  // namespace
}  // namespace tavrin::testing
