// Failures no reply carries reach the application as "problem" events, and a request or poll step
// that throws leaves the process and the history standing.
#include <atomic>
#include <new>

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/files.hpp"
#include "history/store.hpp"
#include "support/item_files.hpp"
#include "support/unreadable_file.hpp"

namespace tavrin {
namespace {

using testing::changed_event;
using testing::engine_with_pasteboard;
using testing::EventLog;
using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::skipped_event;
using testing::TestEngine;
using testing::text_item;
using testing::write_file;

// The messages of the events of one type ("problem": for the user and the log; "log": the log only).
std::vector<std::string> messages_of(const std::vector<std::string>& events, std::string_view wanted) {
    // Keeps the order of the events. One that isn't valid JSON, or that has no message, is passed
    // over without a word, so a malformed event shows up only as an entry missing from the list
    // the caller compares.
    std::vector<std::string> out;
    for (const std::string& e : events) {
        Result<json::Value, json::Error> v = json::parse(e);
        if (!v) continue;
        const json::Value* type = v->find("type");
        const json::Value* message = v->find("message");
        if (type != nullptr && type->is_string() && type->as_string() == wanted && message != nullptr)
            out.push_back(message->as_string());
    }
    return out;
}

std::vector<std::string> problems(const std::vector<std::string>& events) { return messages_of(events, "problem"); }

// Compares the whole text of each event, so key order and spacing count, not just the values. A
// repeated event goes unnoticed here; tests that care about repeats compare the full list or its
// size.
bool has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

// The test pasteboard whose reads throw while `throwing` is set, as an allocation failure would.
class ThrowingPasteboard final : public Pasteboard {
public:
    // Tests set the clipboard through this one, which bypasses the throwing read and leaves the
    // counter alone.
    std::shared_ptr<FixturePasteboard> inner = std::make_shared<FixturePasteboard>();
    // Atomic because the engine's poll thread counts it down while the test thread holds the same
    // object. With 2, the first two reads throw and the third reaches the inner pasteboard.
    std::atomic<int> throwing{0};  // reads left that throw

    // Passed through even while reads throw, so the engine still sees that the clipboard changed
    // and goes on to the read that fails.
    std::uint64_t change_count() override { return inner->change_count(); }
    PasteboardCapture read(bool skip_concealed) override {
        // The check and the decrement are two separate steps, so the count is exact only with one
        // reader at a time. The throw comes before the inner read, which leaves the fixture's
        // contents in place for a later read.
        if (throwing.load() > 0) {
            throwing.fetch_sub(1);
            throw std::bad_alloc();
        }
        return inner->read(skip_concealed);
    }
    // The return type is taken from Pasteboard::write itself, so the override keeps matching the
    // base without naming that type here.
    auto write(const ClipContent& content) -> decltype(std::declval<Pasteboard&>().write(content)) override {
        return inner->write(content);
    }
    std::string source_app() override { return inner->source_app(); }
    void wait(std::chrono::milliseconds timeout) override { inner->wait(timeout); }
};

// Only changes the fixture. The copy enters the history when a watch.poll request or the poll
// thread next looks at it.
void copy_text(FixturePasteboard& fixture, std::string text) {
    fixture.fixture_set_contents({{"public.utf8-plain-text", std::move(text)}}, "App");
}

TEST(ProblemEvents, DamagedHistoryFileAtOpeningIsKeptAsideAndReported) {
    ScratchDir dir;
    write_file(dir / "settings.json", R"({"keep_all": true})");
    write_file(dir / "history.json", "{\"version\": 1, \"items\": [");
    TestEngine engine(dir);
    const std::vector<std::string> events = engine.events.take();
    EXPECT_EQ(problems(events), std::vector<std::string>{"The history opened without its recent items: history.json "
                                                         "was damaged and is kept as history.damaged.json in " +
                                                         dir.utf8() + "."});
    // The reader's words, with the place of the fault, are for the log alone.
    const std::vector<std::string> logged = messages_of(events, "log");
    // Must be an ASSERT: the lines below read logged[0], which doesn't exist when the list is
    // empty.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("history.json in " + dir.utf8() + " is damaged: ")) << logged[0];
    EXPECT_NE(logged[0].find(" at line 1 column "), std::string::npos) << logged[0];
    // The file kept aside holds the damaged text byte for byte, so nothing the user had is lost by
    // the opening.
    EXPECT_EQ(read_file(dir / "history.damaged.json"), "{\"version\": 1, \"items\": [");
}

// The user may have paused the history: with its settings lost, nothing is recorded until
// settings are saved again, and every start says so meanwhile.
TEST(ProblemEvents, ADamagedSettingsFileIsKeptAsideAndTheHistoryOpensPausedUntilSettingsAreSaved) {
    ScratchDir dir;
    // The closing brace is missing, so the whole file is refused, even the readable max_items of
    // 8. That is why 1000 is expected below.
    write_file(dir / "settings.json", R"({"keep_all": true, "max_items": 8)");
    write_file(dir / "history.json", item_file_text(PinnedFile{1, {text_item("kept", 1)}}));
    const std::string until_resumed = "Nothing is recorded until you choose Resume Recording on the history list. ";
    const std::string stand_ins = "; meanwhile stand-in settings keep all your items and skip passwords.";
    {
        // The block ends this engine before the next one opens the same folder, so the second
        // start sees only what is on disk.
        TestEngine engine(dir);
        const std::vector<std::string> events = engine.events.take();
        const std::vector<std::string> seen = problems(events);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], until_resumed + "settings.json was damaged and is kept as settings.damaged.json in " +
                               dir.utf8() + stand_ins);
        const std::vector<std::string> logged = messages_of(events, "log");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(logged[0].starts_with("settings.json in " + dir.utf8() + " is damaged: ")) << logged[0];
        // The undamaged history still loads in full; the pause stops new recording and doesn't
        // hide old items.
        EXPECT_EQ(engine.ids().size(), 1u);
        EXPECT_EQ(engine.ok("settings.get").find("max_items")->as_u64(), 1000u);
        EXPECT_TRUE(engine.ok("settings.get").find("paused")->as_bool());
        // Said to be stand-ins, so that they aren't shown as the user's own.
        const json::Value settings = engine.ok("settings.get");
        ASSERT_NE(settings.find("stand_in"), nullptr);
        EXPECT_TRUE(settings.find("stand_in")->as_bool());
        engine.request("fixture.copy", R"({"text":"while paused"})");
        // The fixture did change, so the answer is false because of the pause and not for want of
        // a copy.
        EXPECT_EQ(engine.request("watch.poll"), R"({"ok":{"added":false}})");
    }
    // Now there is no settings.json at all, only the copy kept aside. The engine must tell this
    // from a folder that never had settings, or the pause would end unnoticed at the second start.
    // Nothing is parsed this time, hence no log event.
    TestEngine again(dir);
    const std::vector<std::string> events = again.events.take();
    EXPECT_EQ(problems(events),
              std::vector<std::string>{until_resumed + "settings.json in " + dir.utf8() +
                                       " is missing since a damaged one was kept aside" + stand_ins});
    EXPECT_EQ(messages_of(events, "log"), std::vector<std::string>{});
    EXPECT_EQ(again.ids().size(), 1u);
    EXPECT_TRUE(path_exists(dir / "history.json"));

    // Any setting saved ends the pause, which was never the user's own choice; so does saving the
    // stand-ins as they are, which makes them the user's own.
    const json::Value kept = again.ok("settings.set", R"({"settings":{}})");
    EXPECT_FALSE(kept.find("paused")->as_bool());
    EXPECT_EQ(kept.find("max_items")->as_u64(), 1000u);
    EXPECT_EQ(kept.find("stand_in"), nullptr);
    EXPECT_EQ(again.ok("settings.get").find("stand_in"), nullptr);
    const json::Value saved = again.ok("settings.set", R"({"settings":{"max_items":20}})");
    EXPECT_FALSE(saved.find("paused")->as_bool());
    EXPECT_EQ(saved.find("max_items")->as_u64(), 20u);
    again.copy_text("recorded again");
    // One item from the file plus the new copy makes 2, which shows that recording has resumed.
    EXPECT_EQ(again.ids().size(), 2u);
    again.saved();
    // A third start finds a settings.json that was properly written, so it has nothing to report
    // and isn't paused.
    TestEngine after(dir);
    EXPECT_EQ(problems(after.events.take()), std::vector<std::string>{});
    EXPECT_FALSE(after.ok("settings.get").find("paused")->as_bool());
}

TEST(ProblemEvents, APauseAskedForWhileTheSettingsCantBeWrittenAppliesAtOnce) {
    ScratchDir dir;
    TestEngine engine(dir);
    // The process id is part of the temporary file's name, and the engine runs in this same
    // process. The child "x" keeps the folder from being empty, so a plain remove couldn't clear
    // it out of the way.
    std::filesystem::create_directories(dir / ("settings.tmp-" + std::to_string(current_process_id())) / "x");
    const std::string reply = engine.request("settings.set", R"({"settings":{"paused":true}})");
    // The error here doesn't mean that nothing changed: the pause is in force in memory although
    // the file wasn't written.
    EXPECT_TRUE(reply.starts_with(R"({"error":{"code":"io")")) << reply;
    EXPECT_TRUE(engine.ok("settings.get").find("paused")->as_bool());
    engine.request("fixture.copy", R"({"text":"private"})");
    EXPECT_EQ(engine.request("watch.poll"), R"({"ok":{"added":false}})");
    EXPECT_TRUE(engine.ids().empty());
}

TEST(ProblemEvents, AFileThatCouldNotBeReadIsTakenInByALaterPollStep) {
    ScratchDir dir;
    write_file(dir / "settings.json", R"({"keep_all": true})");
    testing::UnreadableFile unreadable(dir / "history.json");
    ASSERT_TRUE(unreadable.ready());
    TestEngine engine(dir);
    const std::vector<std::string> at_open = problems(engine.events.take());
    ASSERT_EQ(at_open.size(), 1u);
    EXPECT_TRUE(at_open[0].starts_with("history.json in " + dir.utf8() + " couldn't be read: ")) << at_open[0];

    engine.copy_text("copied while it was held");
    // Drops the events so far, so that the problems compared below come from the later poll step
    // alone.
    engine.events.take();
    unreadable.release();
    write_file(dir / "history.json", item_file_text(PinnedFile{1, {text_item("from before", 1)}}));
    {
        // Due at once rather than after the interval.
        std::lock_guard lock(engine.engine->shared().history_mutex);
        engine.engine->shared().next_file_retry = {};
    }
    // False although the history grows: the item comes from the file, and "added" speaks of a new
    // copy on the clipboard.
    EXPECT_EQ(engine.request("watch.poll"), R"({"ok":{"added":false}})");
    engine.saved();
    const std::vector<std::string> events = engine.events.take();
    EXPECT_TRUE(has(events, changed_event(2, "loaded")));
    // Counts only what came from the file, 1 item, while the changed event gives the total of 2
    // with the copy made in the meantime.
    EXPECT_EQ(problems(events), std::vector<std::string>{"history.json in " + dir.utf8() +
                                                         " could be read again; 1 item is back in the history"});
    auto saved = testing::read_item_file(path_to_utf8(dir / "history.json"));
    // Two layers to check before the dereference below: whether the read succeeded, and whether
    // there was a file with items to return.
    ASSERT_TRUE(saved.ok() && saved->has_value());
    EXPECT_EQ((*saved)->items.size(), 2u);
}

TEST(ProblemEvents, ACopyWhoseSaveFailedIsReportedAsAddedAndUnsaved) {
    ScratchDir dir;
    TestEngine engine(dir);
    engine.ok("settings.set", R"({"settings":{"keep_all":true}})");
    // Lets the saves of the set-up finish before the folder is put in the way; otherwise one of
    // those could fail in place of the copy's.
    engine.saved();
    // The save's temporary file can't be made where a folder stands.
    std::filesystem::create_directories(dir / ("history.tmp-" + std::to_string(current_process_id())) / "x");
    engine.events.take();
    engine.copy_text("kept in memory");
    engine.saved();
    const std::vector<std::string> events = engine.events.take();
    EXPECT_TRUE(has(events, changed_event(1, "copied")));
    EXPECT_FALSE(has(events, skipped_event("unreadable")));
    const std::vector<std::string> seen = problems(events);
    ASSERT_EQ(seen.size(), 1u);
    // Only the start is compared, since the rest is the reason the write failed, which may differ
    // between systems.
    EXPECT_TRUE(seen[0].starts_with("A copy is in the history but couldn't be saved: Couldn't write the history "
                                    "files in " + dir.utf8() + ": "))
        << seen[0];
    EXPECT_EQ(engine.ids().size(), 1u);
}

// A change in force whose save failed is answered as done: the list hears of it like of any
// change, and the failed save comes as a problem. A paste whose history can't be saved still pastes.
TEST(ProblemEvents, AChangeWhoseSaveFailedIsAnsweredAsDoneAndReportedWithTheList) {
    const std::string pid = std::to_string(current_process_id());
    struct Case {
        const char* method;
        const char* params;  // "A" and "P" stand for the ids of the items "a" and "p"
        const char* blocked;  // the item file whose save fails
        // The exact JSON expected inside "ok", or nullptr where it is enough that the reply is an
        // "ok" object.
        const char* reply;
        const char* reason;
        // Items left afterwards, out of two at the start: "p" pinned and "a" not. Deleting "a", or
        // clearing all but the pinned, leaves 1; the other cases keep 2. The changed event must
        // carry the same number.
        std::size_t count;
        const char* problem;
    };
    // For pinning and unpinning, the blocked file is the one the item moves into: pinned for "a",
    // history for "p".
    const Case cases[] = {
        {"history.pin", R"({"id":"A","pinned":true})", "pinned", "{}", "pinned", 2,
         "The item was pinned, but the change couldn't be saved: "},
        {"history.pin", R"({"id":"P","pinned":false})", "history", "{}", "unpinned", 2,
         "The item was unpinned, but the change couldn't be saved: "},
        {"history.delete", R"({"id":"A"})", "history", "{}", "deleted", 1,
         "The item was deleted, but the change couldn't be saved: "},
        {"history.clear", R"({"keep_pinned":true})", "history", R"({"removed":1})", "cleared", 1,
         "The history was cleared, but the change couldn't be saved: "},
        {"history.copy", R"({"id":"P"})", "pinned", "{}", "pasted", 2,
         "The item was put on the clipboard, but the history couldn't be saved: "},
        {"settings.set", R"({"settings":{"max_items":6}})", "history", nullptr, "settings", 2,
         "The history settings were changed, but the history couldn't be saved: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + std::string(" ") + c.params);
        // A new folder for each case, so that the blocking folder of one case can't make the saves
        // of the next fail.
        ScratchDir dir;
        TestEngine engine(dir);
        engine.ok("settings.set", R"({"settings":{"keep_all":true}})");
        engine.copy_text("p");
        // Ids are read right after each copy, when the newest item stands first. At this point "p"
        // is the only one; further down "a" comes before the pinned "p".
        const std::string p = engine.ids().at(0);
        engine.ok("history.pin", R"({"id":")" + p + R"(","pinned":true})");
        engine.copy_text("a");
        const std::string a = engine.ids().at(0);
        std::string params = c.params;
        // The quotes are part of the search, so just the three characters of the placeholder are
        // replaced and no other letter A in the parameters is touched.
        if (auto at = params.find("\"A\""); at != std::string::npos) params.replace(at, 3, "\"" + a + "\"");
        if (auto at = params.find("\"P\""); at != std::string::npos) params.replace(at, 3, "\"" + p + "\"");
        engine.saved();
        // The save's temporary file can't be made where a folder stands.
        std::filesystem::create_directories(dir / (std::string(c.blocked) + ".tmp-" + pid) / "x");
        // Emptied because the clipboard still holds "a". The "p" checked after history.copy can
        // then only have been put there by that request.
        engine.fixture().fixture_set_contents({}, "");
        engine.events.take();

        const std::string reply = engine.request(c.method, params);
        engine.saved();
        if (c.reply != nullptr) {
            EXPECT_EQ(reply, std::string(R"({"ok":)") + c.reply + "}");
        } else {
            EXPECT_TRUE(reply.starts_with(R"({"ok":{)")) << reply;
        }
        const std::vector<std::string> events = engine.events.take();
        EXPECT_TRUE(has(events, changed_event(c.count, c.reason))) << ::testing::PrintToString(events);
        const std::vector<std::string> seen = problems(events);
        ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(events);
        EXPECT_TRUE(seen[0].starts_with(std::string(c.problem) + "Couldn't write the history files in " + dir.utf8() + ": "))
            << seen[0];
        EXPECT_EQ(engine.ids().size(), c.count);
        // Besides reaching the clipboard, the pasted item moves to the front: the order was "a",
        // "p" before the request.
        if (std::string(c.method) == "history.copy") {
            const json::Value pasteboard = engine.ok("fixture.pasteboard");
            EXPECT_EQ(pasteboard.find("text")->as_string(), "p");
            EXPECT_EQ(engine.ids().at(0), p);
        }
    }
}

TEST(ProblemEvents, ARequestRefusedBeforeAnyChangeIsStillAnError) {
    ScratchDir dir;
    TestEngine engine(dir);
    engine.events.take();
    const std::string reply = engine.request("history.pin", R"({"id":"nope","pinned":true})");
    EXPECT_EQ(reply, R"({"error":{"code":"not_found","message":"That item is no longer in the history"}})");
    // The whole list is compared, so a changed or log event would fail this as much as a problem
    // would.
    EXPECT_EQ(engine.events.take(), std::vector<std::string>{});
}

TEST(ExceptionBarrier, ARequestThatThrowsAnswersWithAnError) {
    ScratchDir dir;
    auto pasteboard = std::make_shared<ThrowingPasteboard>();
    EventLog events;
    std::unique_ptr<Engine> engine = engine_with_pasteboard(dir, pasteboard, events.callback());
    copy_text(*pasteboard->inner, "x");
    pasteboard->throwing = 1;
    // The exception must not leave handle_request. The caller gets a general message, while the
    // problem event names the method that failed.
    EXPECT_EQ(handle_request(*engine, "watch.poll", ""),
              R"({"error":{"code":"internal","message":"The history couldn't finish that: out of memory"}})");
    EXPECT_EQ(problems(events.take()), (std::vector<std::string>{"watch.poll failed: out of memory"}));
    // The engine goes on: the next request works, and the change can still be had.
    copy_text(*pasteboard->inner, "y");
    // The counter went from 1 to 0 with the failed read, so this one reaches the inner pasteboard.
    EXPECT_EQ(handle_request(*engine, "watch.poll", ""), R"({"ok":{"added":true}})");
}

TEST(ExceptionBarrier, ThePollThreadGoesOnAfterAStepThatThrew) {
    ScratchDir dir;
    auto pasteboard = std::make_shared<ThrowingPasteboard>();
    EventLog events;
    std::unique_ptr<Engine> engine = engine_with_pasteboard(dir, pasteboard, events.callback());
    // Set before start_watching, while no poll thread exists that could be reading it.
    engine->shared().poll_interval = std::chrono::milliseconds(50);
    // Two failures in a row, so the thread has to outlive more than one throwing step before a
    // read succeeds.
    pasteboard->throwing = 2;
    copy_text(*pasteboard->inner, "first");
    engine->start_watching();
    ASSERT_TRUE(events.wait_for(
        R"({"kind":"watch","message":"A look at the clipboard failed: out of memory","type":"problem"})"));
    copy_text(*pasteboard->inner, "second");
    // Holds whichever copy is recorded first: "first" if the thread reads again before the line
    // above, "second" if not. Either way the history then has 1 item.
    EXPECT_TRUE(events.wait_for(changed_event(1, "copied")));
    // Ends the engine, and with it the watching, while the event log its callback writes to still
    // exists.
    engine.reset();
}

TEST(ClearIds, OnlyTheItemsTheUserWasAskedAboutGo) {
    ScratchDir dir;
    TestEngine engine(dir);
    engine.copy_text("a");
    engine.copy_text("b");
    // Taken before the third copy, so the list has exactly two ids, and the later item must
    // survive the clearing although it is the newest.
    const std::vector<std::string> asked = engine.ids();
    engine.copy_text("copied while the question was open");
    const std::string ids = "[\"" + asked[0] + "\",\"" + asked[1] + "\"]";
    EXPECT_EQ(engine.request("history.clear", R"({"ids":)" + ids + "}"), R"({"ok":{"removed":2}})");
    EXPECT_EQ(engine.ids().size(), 1u);
    // A string, a list of numbers and null are each refused and remove nothing. Null in particular
    // isn't treated as a missing "ids", which would clear everything, as the last request does.
    for (std::string_view bad : {R"({"ids":"all"})", R"({"ids":[1]})", R"({"ids":null})"}) {
        EXPECT_EQ(engine.request("history.clear", bad),
                  R"({"error":{"code":"bad_request","message":"\"ids\" must be a list of item ids"}})")
            << bad;
    }
    EXPECT_EQ(engine.ids().size(), 1u);
    EXPECT_EQ(engine.request("history.clear", "{}"), R"({"ok":{"removed":1}})");
}

}  // namespace
}  // namespace tavrin
