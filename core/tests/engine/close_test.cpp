// Closing the engine as the program quits: the poll step in progress ends with its read and its
// save, no request runs afterwards, and the wait has its limit.
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "history/item.hpp"

namespace tavrin::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A clipboard holding one text copied after the start, whose read takes `read_time` (a large picture
// read from its owner and saved takes seconds); it says when a read has begun.
class SlowPasteboard final : public Pasteboard {
public:
    explicit SlowPasteboard(milliseconds read_time) : read_time_(read_time) {}
    std::uint64_t change_count() override { return 1; }
    PasteboardCapture read(bool) override {
        {
            std::lock_guard lock(mutex_);
            reading_ = true;
        }
        changed_.notify_all();
        std::this_thread::sleep_for(read_time_);
        return {PasteboardContent{ClipText{"the last copy", std::nullopt, std::nullopt}}, 1};
    }
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent&) override { return std::uint64_t{2}; }
    std::string source_app() override { return "Editor"; }
    void wait(milliseconds timeout) override { std::this_thread::sleep_for(std::min(timeout, milliseconds(20))); }

    bool wait_for_read(milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return reading_; });
    }

private:
    milliseconds read_time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reading_ = false;
};

struct Opened {
    EventLog events;  // outlives the engine, whose poll thread may still report
    std::shared_ptr<SlowPasteboard> pasteboard;
    std::unique_ptr<Engine> engine;
};

std::unique_ptr<Opened> open_slow(const ScratchDir& dir, milliseconds read_time) {
    auto o = std::make_unique<Opened>();
    o->pasteboard = std::make_shared<SlowPasteboard>(read_time);
    o->engine = engine_with_pasteboard(dir, o->pasteboard, o->events.callback());
    // Unpinned copies are on disk only with "keep all".
    EXPECT_EQ(handle_request(*o->engine, "settings.set", R"({"settings":{"keep_all":true}})").rfind("{\"ok\":", 0), 0u);
    return o;
}

TEST(Close, TheStepInProgressEndsWithItsReadAndSave) {
    ScratchDir dir("close");
    auto o = open_slow(dir, milliseconds(300));
    o->engine->start_watching();
    ASSERT_TRUE(o->pasteboard->wait_for_read(std::chrono::seconds(10)));
    EXPECT_TRUE(o->engine->close(std::chrono::seconds(10)));
    // Saved before close returned: what a quit that ends the process then keeps.
    EXPECT_NE(read_file(dir / "history.json").find("the last copy"), std::string::npos);
    EXPECT_TRUE(o->events.wait_for(changed_event(1, "copied"), milliseconds(0)));
}

// Afterwards every request answers that the history is closed, and changes nothing.
TEST(Close, NoRequestRunsAfterwards) {
    ScratchDir dir("closed");
    auto o = open_slow(dir, milliseconds(0));
    const std::string settings = read_file(dir / "settings.json");
    EXPECT_TRUE(o->engine->close(milliseconds(1000)));
    const std::string closed =
        R"({"error":{"code":"internal","message":"The history is closed: the program is quitting"}})";
    EXPECT_EQ(handle_request(*o->engine, "history.list", ""), closed);
    EXPECT_EQ(handle_request(*o->engine, "settings.set", R"({"settings":{"max_items":3}})"), closed);
    EXPECT_EQ(handle_request(*o->engine, "watch.start", ""), closed);
    EXPECT_EQ(read_file(dir / "settings.json"), settings);
}

// A step that takes longer than the limit is left to the process's end: close answers false after
// about the limit, and later requests still find the engine closed once the step is over.
TEST(Close, WaitsNoLongerThanItsLimit) {
    ScratchDir dir("close-limit");
    auto o = open_slow(dir, milliseconds(1500));
    o->engine->start_watching();
    ASSERT_TRUE(o->pasteboard->wait_for_read(std::chrono::seconds(10)));
    const auto start = Clock::now();
    EXPECT_FALSE(o->engine->close(milliseconds(200)));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(200));
    EXPECT_LT(took, milliseconds(1200));
}

}  // namespace
}  // namespace tavrin::testing
