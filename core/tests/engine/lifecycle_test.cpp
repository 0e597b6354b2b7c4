// The poll thread, stopping, and an engine opened again on the folder another one wrote.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/item.hpp"
#include "support/history_items.hpp"

namespace tavrin::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;


TEST(PollThread, RecordsForeignCopiesOnItsOwnThread) {
    ScratchDir dir("thread");
    // These locals are declared before the engine so that they are destroyed after it: the poll
    // thread may call the callback, which uses them, until the engine has stopped.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    EventLog log;
    const EventCallback record = log.callback();
    Result<std::unique_ptr<Engine>, EngineError> opened = open_engine(
        "{\"data_dir\":" + json_quoted(dir.utf8()) + ",\"fixture\":true,\"poll_ms\":50}", [&](std::string_view text) {
            {
                std::lock_guard lock(mutex);
                threads.push_back(std::this_thread::get_id());
            }
            // The thread's id is stored before the event is passed on. Once the log shows an
            // event, its id is therefore in the list; the other way round, the size check below
            // would race with the poll thread.
            record(text);
        });
    ASSERT_TRUE(opened.ok());
    Engine& engine = **opened;

    // Both starts answer ok, and the ids compared below show that the events still come from one
    // thread.
    EXPECT_EQ(handle_request(engine, "watch.start", ""), "{\"ok\":{}}");
    EXPECT_EQ(handle_request(engine, "watch.start", "{\"any\":1}"), "{\"ok\":{}}");

    EXPECT_EQ(handle_request(engine, "fixture.copy", R"({"text":"from elsewhere"})"), "{\"ok\":{}}");
    ASSERT_TRUE(log.wait_for(changed_event(1, "copied")));
    EXPECT_EQ(handle_request(engine, "fixture.copy", R"({"types":["public.file-url"]})"), "{\"ok\":{}}");
    ASSERT_TRUE(log.wait_for(skipped_event("files")));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(threads.size(), 2u);
        EXPECT_NE(threads[0], std::this_thread::get_id());
        EXPECT_EQ(threads[0], threads[1]) << "one poll thread";
    }
    // A request's event goes out on the caller's thread.
    handle_request(engine, "history.clear", "");
    // Declared after the engine, this lock is released before the engine is destroyed, so a
    // callback on the poll thread cannot be left waiting for it while the engine stops.
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.back(), std::this_thread::get_id());
}

TEST(PollThread, StoppingWaitsAtMostAboutOneInterval) {
    struct StopCase {
        const char* name;
        bool watching;
        milliseconds limit;
        // The default lets the first two cases leave the field out.
        bool wakes_on_change = false;
    };
    const std::vector<StopCase> cases = {
        {"never started", false, milliseconds(200)},
        {"waiting in a 400 ms interval", true, milliseconds(1500)},
        // Such a pasteboard is waited on for seconds between changes: the stop ends the wait.
        {"waiting for the next change", true, milliseconds(1500), true},
    };
    for (const StopCase& c : cases) {
        ScratchDir dir("stop");
        auto t = std::make_unique<TestEngine>(dir, 400);
        if (c.wakes_on_change) t->fixture().set_write_timing({FixtureWriteTiming::Mode::WindowsLike});
        if (c.watching) {
            t->ok("watch.start");
            // Gives the poll thread time to get into its wait, which is the state the stop has to
            // interrupt.
            std::this_thread::sleep_for(milliseconds(50));
        }
        const auto start = Clock::now();
        // Only the engine is destroyed inside the measured time; the event log in the test engine
        // outlives it.
        t->engine.reset();
        EXPECT_LT(Clock::now() - start, c.limit) << c.name;
    }
}

TEST(PollThread, ASecondWatchStartAfterTheFirstKeepsOneThread) {
    ScratchDir dir("twice");
    TestEngine t(dir, 50);
    std::vector<std::thread> starters;
    // Eight threads send the request at about the same time, so the check for a running poll
    // thread is tried under contention and not just with one call after another. They are joined
    // before the copy, so every start is over by then.
    for (int i = 0; i < 8; ++i) starters.emplace_back([&] { EXPECT_EQ(t.request("watch.start"), "{\"ok\":{}}"); });
    for (std::thread& s : starters) s.join();
    // Several poll threads would race for the change; the event still comes exactly once.
    t.ok("fixture.copy", R"({"text":"once"})");
    ASSERT_TRUE(t.events.wait_for(changed_event(1, "copied")));
    // Four intervals of 50 ms, enough for a second poll thread to report the same copy if there
    // were one.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "copied")});
}

// The callback runs on the poll thread and destroys the engine that is calling it. A stop that
// joined the poll thread here would have the thread wait for itself.
TEST(PollThread, DroppingTheEngineFromAPollEventDoesNotHang) {
    ScratchDir dir("drop-inside");
    std::unique_ptr<Engine> engine;
    std::mutex mutex;
    std::condition_variable cv;
    bool dropped = false;
    Result<std::unique_ptr<Engine>, EngineError> opened = open_engine(
        "{\"data_dir\":" + json_quoted(dir.utf8()) + ",\"fixture\":true,\"poll_ms\":50}", [&](std::string_view) {
            std::lock_guard lock(mutex);
            // A later event finds the engine already gone and leaves at once.
            if (dropped) return;
            engine.reset();
            dropped = true;
            cv.notify_all();
        });
    ASSERT_TRUE(opened.ok());
    {
        // Holding the lock keeps the callback out until the engine is in its variable and
        // watch.start has returned. Without it the poll thread could destroy the engine while the
        // request was still using it.
        std::lock_guard lock(mutex);
        engine = std::move(opened).value();
        engine->shared().fixture->fixture_set_contents({{"public.utf8-plain-text", "bye"}}, "");
        EXPECT_EQ(handle_request(*engine, "watch.start", ""), "{\"ok\":{}}");
    }
    std::unique_lock lock(mutex);
    // The predicate also covers a drop that happened before this wait began, when the notification
    // would have been missed.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return dropped; }));
    // Released before the pause, so a late callback on the poll thread is not held up by this
    // test.
    lock.unlock();
    // Let the detached thread notice that the engine is gone.
    std::this_thread::sleep_for(milliseconds(200));
}

TEST(Restart, TheNextEngineReadsWhatTheLastOneWrote) {
    ScratchDir dir("restart");
    const std::string png = make_png(600, 300);
    write_file(dir / "in.png", png);
    const std::string image_id = content_id(ItemKind::Image, png);
    std::vector<std::string> ids;
    {
        TestEngine a(dir);
        a.ok("settings.set", R"({"settings":{"keep_all":true,"max_items":7,"theme":"dark"}})");
        // Opening orders items by copy time (ties keep pinned.json first): give each copy its own millisecond.
        for (const char* text : {"a", "b", "c"}) {
            a.copy_text(text, "Editor");
            std::this_thread::sleep_for(milliseconds(3));
        }
        a.ok("fixture.copy", "{\"png_file\":" + json_quoted(path_to_utf8(dir / "in.png")) + "}");
        ASSERT_EQ(a.request("watch.poll"), R"({"ok":{"added":true}})");
        a.ok("history.pin", "{\"id\":\"" + text_id("b") + "\",\"pinned\":true}");
        // Copying an item from the history moves it to the front. The copies gave picture, c, b,
        // a; pinning b put it behind the unpinned ones, and this makes the order a, picture, c, b.
        a.ok("history.copy", "{\"id\":\"" + text_id("a") + "\"}");
        ids = a.ids();
        // The engine is then destroyed with its poll thread running, so the files read below also
        // have to survive that kind of end.
        a.ok("watch.start");
    }
    ASSERT_EQ(ids, (std::vector<std::string>{text_id("a"), image_id, text_id("c"), text_id("b")}));

    // Opened only after the block above has destroyed the first engine, so the two never use the
    // folder at the same time.
    TestEngine b(dir);
    // Since opening sorts by copy time, a can only be first again if copying it from the history
    // also renewed its stored time.
    EXPECT_EQ(b.ids(), ids);
    EXPECT_EQ(b.request("settings.get"),
              R"({"ok":{"keep_all":true,"max_items":7,"paused":false,"skip_concealed":false,"theme":"dark"}})");
    const json::Value list = b.ok("history.list");
    EXPECT_EQ(list.find("pinned")->as_u64(), 1u);
    EXPECT_EQ(list.find("max_items")->as_u64(), 7u);
    // Copied out of the reply at once: find points into a temporary that is gone after this
    // statement, so keeping the pointer would leave it dangling.
    const json::Value image = *b.ok("history.get", "{\"id\":\"" + image_id + "\"}").find("item");
    EXPECT_EQ(image.find("width")->as_u64(), 600u);
    // The picture was put on the pasteboard without an app, and the empty source is kept as such.
    EXPECT_EQ(image.find("source")->as_string(), "");
    // The picture is back on the pasteboard byte for byte.
    EXPECT_EQ(b.request("history.copy", "{\"id\":\"" + image_id + "\"}"), "{\"ok\":{}}");
    EXPECT_EQ(b.fixture().fixture_contents(), (std::vector<PasteboardEntry>{{"public.png", png}, engine_mark(b.fixture(), ClipImage{png})}));
    // The test pasteboard itself does not survive: the first step of the new engine sees the write only.
    EXPECT_EQ(b.request("watch.poll"), R"({"ok":{"added":false}})");
}

TEST(Restart, WithoutKeepAllOnlyThePinsSurvive) {
    ScratchDir dir("restart-pins");
    {
        TestEngine a(dir);
        for (const char* text : {"keep", "lose", "lose too"}) a.copy_text(text);
        a.ok("history.pin", "{\"id\":\"" + text_id("keep") + "\",\"pinned\":true}");
    }
    // Nothing unpinned reaches the disk while keep_all is off, so the two lost texts leave no
    // history file behind.
    EXPECT_FALSE(path_exists(dir / "history.json"));
    EXPECT_FALSE(path_exists(dir / "settings.json")) << "opening and copying never write the settings";
    TestEngine b(dir);
    EXPECT_EQ(b.ids(), std::vector<std::string>{text_id("keep")});
    b.copy_text("new");
    // A new copy goes in front of the pin that was read from disk, the same order as within one
    // run.
    EXPECT_EQ(b.ids(), (std::vector<std::string>{text_id("new"), text_id("keep")}));
}

}  // namespace
}  // namespace tavrin::testing
