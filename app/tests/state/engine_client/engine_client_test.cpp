// The typed calls against a real engine on its test pasteboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "state/engine_client/history_list.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Drives the typed client calls against an engine running in a scratch folder, and checks how
// event texts decode, how a skipped copy is worded and how a failed start ends. The fixture starts
// one engine per test and collects its events through a callback into a list guarded by a mutex.
// Tests put content on the pasteboard through copy_text, which copies, polls and hands back the
// new item's id, then read the outcome with history_list or a raw request. The two decoding and
// wording tables need no engine.
class FixtureEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback holds a pointer to this test object, so the engine has to be gone before
        // the members it writes to. The lock lets events arrive on another thread than the test
        // body.
        auto client = testing::start_fixture_engine(dir_.path(), [this](const EngineEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a client that was not started. It also has to come before value() is taken.
        ASSERT_TRUE(client.ok()) << client.error();
        client_ = std::move(client).value();
        ASSERT_TRUE(client_.fixture);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so events_ and mutex_ would go before client_.
        // Dropping the engine here ends it while the list and lock its callback uses still exist.
        client_.engine.reset();
    }
    // Hands out a copy made under the lock, so a test can look through it while further events are
    // being appended.
    std::vector<EngineEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Copies a text, polls once and returns the id at the front of the list. The front is the new
    // item only while nothing is pinned, because pinned items sort first, so tests take their ids
    // before they pin. On failure it returns an empty string; the checks are EXPECT because ASSERT
    // can't be used in a function that returns a value.
    std::string copy_text(const std::string& text, const char* app = "Notes") {
        auto added = fixture_copy_and_poll(client_, app, {}, text, std::nullopt);
        EXPECT_TRUE(added.ok()) << added.error();
        EXPECT_TRUE(added.ok() && *added);
        auto list = history_list(client_);
        EXPECT_TRUE(list.ok());
        return list.ok() && !list->items.empty() ? list->items.front().id : std::string();
    }

    // Declared first and so destroyed last: the folder outlasts the client that works in it.
    testing::ScratchDir dir_{"client"};
    EngineClient client_;
    std::mutex mutex_;
    std::vector<EngineEvent> events_;
};

TEST_F(FixtureEngine, CopyListPinAndOrder) {
    const std::string first = copy_text("first", "Notes");
    const std::string second = copy_text("second", "Mail");
    ASSERT_NE(first, second);

    auto list = history_list(client_);
    ASSERT_TRUE(list.ok()) << list.error();
    // The size is asserted, not just expected, because the checks after it index into the items.
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[0].preview, "second");
    EXPECT_EQ(list->items[0].source, "Mail");
    EXPECT_EQ(list->items[0].kind, "text");
    EXPECT_EQ(list->items[1].preview, "first");

    // Pins the older item on purpose: by copy time "second" would stay in front, so only the pin
    // can move "first" there.
    ASSERT_TRUE(history_pin(client_, first, true).ok());
    list = history_list(client_);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->items[0].id, first);  // pinned items come first
    EXPECT_TRUE(list->items[0].pinned);
    EXPECT_GT(list->items[0].pinned_at, 0);

    auto ev = events();
    // Two copies and one pin give at least three events. The count is the number of items after
    // the change: 1 after the first copy, and still 2 after the pin, which adds nothing.
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev[0], EngineEvent(engine_event::HistoryChanged{1, "copied"}));
    EXPECT_EQ(ev.back(), EngineEvent(engine_event::HistoryChanged{2, "pinned"}));
}

TEST_F(FixtureEngine, PollWithoutChangeAddsNothing) {
    copy_text("x");
    // copy_text has already polled once, so this second poll finds the same pasteboard content and
    // must report nothing added.
    auto polled = engine_request(client_, "watch.poll", json::Value::object());
    ASSERT_TRUE(polled.ok()) << polled.error();
    EXPECT_FALSE(poll_added(*polled));
}

TEST_F(FixtureEngine, ClearKeepsPinnedAndCountsRemoved) {
    const std::string keep = copy_text("keep");
    copy_text("a");
    copy_text("b");
    ASSERT_TRUE(history_pin(client_, keep, true).ok());
    // Without ids the call clears all that isn't pinned: of three items one is pinned, so two are
    // removed.
    auto removed = history_clear(client_);
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(*removed, 2u);
    auto list = history_list(client_);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].id, keep);
}

TEST_F(FixtureEngine, ClearWithTheAskedIdsKeepsWhatCameLater) {
    const std::string a = copy_text("a");
    const std::string b = copy_text("b");
    const std::string late = copy_text("copied while the dialog was open");
    // Only the ids named here may go. The third item is unpinned too, so a plain clear would have
    // taken it; it stays because it isn't in the list.
    auto removed = history_clear(client_, std::vector<std::string>{a, b});
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(*removed, 2u);
    auto list = history_list(client_);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].id, late);
}

// Each event text the engine writes is read once into its typed value; a text that isn't one of
// them gives none.
TEST(EngineEventDecoding, EachTypeIntoItsValue) {
    using namespace engine_event;
    // A member of the wrong type or range falls back to its default: count -1 and reason 7 read as
    // 0 and an empty text, just like missing ones. The message of a problem, resolved or log event
    // is the exception, since without a string there the whole event is dropped. The type must
    // match exactly, so "problems" gives none.
    const struct {
        std::string_view text;
        std::optional<EngineEvent> event;
    } cases[] = {
        {R"({"count":3,"reason":"pinned","type":"history_changed"})", HistoryChanged{3, "pinned"}},
        {R"({"type":"history_changed"})", HistoryChanged{0, ""}},
        {R"({"count":-1,"reason":7,"type":"history_changed"})", HistoryChanged{0, ""}},
        {R"({"type":"skipped","why":"too_large"})", Skipped{"too_large"}},
        {R"({"limit":8388608,"type":"skipped","what":"text","why":"too_large"})",
         Skipped{"too_large", "text", 8388608, ""}},
        {R"({"message":"A copy was left out.","type":"skipped","why":"unreadable"})",
         Skipped{"unreadable", "", 0, "A copy was left out."}},
        {R"({"limit":-1,"message":2,"type":"skipped","what":3,"why":"too_large"})", Skipped{"too_large"}},
        {R"({"kind":"open","message":"history.json is damaged: x","type":"problem"})",
         Problem{"open", "history.json is damaged: x"}},
        {R"({"message":"m","type":"problem"})", Problem{"", "m"}},
        {R"({"kind":7,"message":"m","type":"problem"})", Problem{"", "m"}},
        {R"({"kind":"save","message":"The history is saved again.","type":"resolved"})",
         Resolved{"save", "The history is saved again."}},
        {R"({"message":"m","type":"resolved"})", Resolved{"", "m"}},
        {R"({"message":"pinned.json in C:\\d is damaged: EOF","type":"log"})",
         Log{"pinned.json in C:\\d is damaged: EOF"}},
        // A repeated member keeps its last value, as everywhere the program reads JSON.
        {R"({"message":"first","message":"last","type":"log"})", Log{"last"}},
        // A sentence event without its sentence says nothing.
        {R"({"message":1,"type":"problem"})", std::nullopt},
        {R"({"kind":"save","type":"resolved"})", std::nullopt},
        {R"({"type":"log"})", std::nullopt},
        // Not an event of this engine: no substring is enough.
        {R"({"message":"m","type":"problems"})", std::nullopt},
        {R"({"message":"history_changed"})", std::nullopt},
        {"not json at all, but history_changed", std::nullopt},
        {R"(["history_changed"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_engine_event(c.text), c.event) << c.text;
}

// A copy left out for its size is told with the limit it was over, one that couldn't be read with the
// engine's sentence; files and concealed content are left out by design, without a word.
TEST(SkippedCopyText, SaysWhatWasLeftOutAndWhy) {
    using engine_event::Skipped;
    // 8388608 bytes are 8 times 1048576 and read as 8 MiB, 67108864 read as 64 MiB, while 1000 is
    // shown in bytes. A kind of content other than text or picture gets the general sentence even
    // when a limit is given, and an unreadable copy without a sentence gives no text.
    const struct {
        Skipped skipped;
        std::optional<std::string> text;
    } cases[] = {
        {Skipped{"too_large", "text", 8388608, ""}, "A copied text was left out: texts over 8 MiB aren't recorded"},
        {Skipped{"too_large", "picture", 67108864, ""},
         "A copied picture was left out: pictures over 64 MiB aren't recorded"},
        {Skipped{"too_large", "text", 1000, ""}, "A copied text was left out: texts over 1000 bytes aren't recorded"},
        {Skipped{"too_large", "file", 8388608, ""}, "A copy was left out for its size"},
        {Skipped{"too_large"}, "A copy was left out for its size"},
        {Skipped{"unreadable", "", 0, "A copy was left out. The copied image couldn't be read: bad"},
         "A copy was left out. The copied image couldn't be read: bad"},
        {Skipped{"unreadable"}, std::nullopt},
        {Skipped{"files"}, std::nullopt},
        {Skipped{"concealed"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(skipped_copy_text(c.skipped), c.text) << c.skipped.why << " " << c.skipped.what;
}

TEST_F(FixtureEngine, DeleteAndErrorsCarryTheEnginesSentence) {
    const std::string id = copy_text("gone soon");
    ASSERT_TRUE(history_delete(client_, id).ok());
    // Deleting the same id twice is an error, not a silent success, and the engine's own sentence
    // reaches the caller unchanged.
    auto again = history_delete(client_, id);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "That item is no longer in the history");
    EXPECT_FALSE(history_pin(client_, "nope", true).ok());
    auto unknown = engine_request(client_, "no.such.method", json::Value::object());
    ASSERT_FALSE(unknown.ok());
    EXPECT_FALSE(unknown.error().empty());
    EXPECT_EQ(unknown.error().find("bad_request"), std::string::npos);  // the code is never shown
}

TEST_F(FixtureEngine, SettingsSetReturnsTheStoredSettings) {
    json::Value changes = json::Value::object();
    changes.set("paused", true);
    // Only "paused" is sent, yet the reply carries the complete settings. The separate
    // "settings.get" below must equal it, which shows that the reply is what was stored.
    auto s = settings_set(client_, std::move(changes));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->paused);
    auto got = engine_request(client_, "settings.get", json::Value::object());
    ASSERT_TRUE(got.ok()) << got.error();
    auto read = engine_settings_from_value(*got);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, *s);

    // Paused: a copy is not recorded.
    auto added = fixture_copy_and_poll(client_, "Notes", {"public.utf8-plain-text"}, std::string("p"), std::nullopt);
    // Being paused is no failure: the poll succeeds and its value is false, so both have to be
    // checked.
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_FALSE(*added);
}

TEST_F(FixtureEngine, MissingPictureFileFailsTheCopy) {
    // Nothing creates this file in the scratch folder, and no text is passed along, so the picture
    // is the only content and its absence has to surface as an error.
    auto added = fixture_copy_and_poll(client_, "Paint", {}, std::nullopt, dir_ / "missing.png");
    ASSERT_FALSE(added.ok());
    EXPECT_FALSE(added.error().empty());
}

TEST(StartEngineTest, FailureGivesTheEnginesMessageAndNeverCallsBack) {
    // A file where the data folder should be cannot be opened as a history folder.
    const testing::ScratchDir dir("client-file");
    // The braces below close the stream at once, so the file is on disk before the engine starts.
    // A regular file can't have a subfolder, which makes "file/sub" impossible to create on any
    // platform.
    const fs::path file = dir / "file";
    { std::ofstream(file) << "x"; }
    bool called = false;
    auto client = start_engine(file / "sub", true, [&](const EngineEvent&) { called = true; });
    ASSERT_FALSE(client.ok());
    EXPECT_FALSE(client.error().empty());
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tavrin
