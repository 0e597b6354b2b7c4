// The methods that change the history, their events and the files they leave.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/item.hpp"
#include "support/history_items.hpp"

namespace tavrin::testing {
namespace {

// Sends requests to an engine on a scratch folder and compares the JSON replies, the events and
// the files with exact texts. Copies made as setup leave events behind, so the log is drained with
// take() before the step under test. History files are looked at after saved(), while
// settings.json is expected as soon as settings.set has answered. The last two tests put
// ScriptedPasteboard under the engine, which makes the fixture methods refuse and lets a write
// fail on demand.
std::string id_param(std::string_view text) { return "{\"id\":\"" + text_id(text) + "\"}"; }

TEST(HistoryMethods, PinAndUnpinEmitEvenWithoutAChangeAndSaveOnlyOnAChange) {
    ScratchDir dir("pin");
    TestEngine t(dir);
    t.copy_text("one");
    t.copy_text("two");
    t.copy_text("three");
    t.events.take();

    const std::string pin = "{\"id\":\"" + text_id("one") + "\",\"pinned\":true}";
    EXPECT_EQ(t.request("history.pin", pin), "{\"ok\":{}}");
    // The number in the event is the size of the history, not the number of pins: three items are
    // kept and one of them is pinned.
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(3, "pinned")});
    t.saved();
    const std::string pinned_file = read_file(dir / "pinned.json");
    EXPECT_NE(pinned_file.find(text_id("one")), std::string::npos);

    // Pinning again answers and emits the same, and writes no file.
    write_file(dir / "pinned.json", "marker");
    EXPECT_EQ(t.request("history.pin", pin), "{\"ok\":{}}");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(3, "pinned")});
    // Without this step a late save could replace the marker after the comparison, and the test
    // would pass by luck.
    t.saved();
    EXPECT_EQ(read_file(dir / "pinned.json"), "marker");

    // Pinning does not move the item.
    EXPECT_EQ(t.ids(), (std::vector<std::string>{text_id("three"), text_id("two"), text_id("one")}));
    const json::Value got = t.ok("history.get", id_param("one"));
    EXPECT_TRUE(got.find("item")->find("pinned")->as_bool());
    // pinned_at goes with the pin: above 0 while the item is pinned, and back to 0 once it is
    // unpinned, as checked below.
    EXPECT_GT(got.find("item")->find("pinned_at")->as_u64(), 0u);

    EXPECT_EQ(t.request("history.pin", "{\"id\":\"" + text_id("one") + "\",\"pinned\":false}"), "{\"ok\":{}}");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(3, "unpinned")});
    EXPECT_EQ(t.ok("history.get", id_param("one")).find("item")->find("pinned_at")->as_u64(), 0u);
}

TEST(HistoryMethods, DeleteAndClearReportTheCountAfterTheChange) {
    ScratchDir dir("delete");
    TestEngine t(dir);
    for (const char* text : {"a", "b", "c", "d"}) t.copy_text(text);
    t.ok("history.pin", "{\"id\":\"" + text_id("b") + "\",\"pinned\":true}");
    t.events.take();

    EXPECT_EQ(t.request("history.delete", id_param("a")), "{\"ok\":{}}");
    // Deleting the same id twice is an error and sends nothing: the take() below finds one event
    // for the two requests. Its count is 3 because four items were copied and one is gone.
    EXPECT_EQ(t.request("history.delete", id_param("a")),
              R"({"error":{"code":"not_found","message":"That item is no longer in the history"}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(3, "deleted")});

    struct ClearCase {
        const char* params;
        const char* reply;
        // Items left once the case has run, which is what the event reports; the reply gives the
        // number removed instead.
        std::uint64_t count_after;
    };
    // Anything but a JSON false keeps the pins.
    const std::vector<ClearCase> cases = {
        {R"({"keep_pinned":"no"})", R"({"ok":{"removed":2}})", 1},
        {"[]", R"({"ok":{"removed":0}})", 1},
        {R"({"keep_pinned":0})", R"({"ok":{"removed":0}})", 1},
        {R"({"keep_pinned":false})", R"({"ok":{"removed":1}})", 0},
        {R"({"keep_pinned":false})", R"({"ok":{"removed":0}})", 0},
    };
    // The cases share one engine, so their order matters. After the delete, the pinned "b" and the
    // unpinned "c" and "d" remain. The first case removes "c" and "d", the next two find only the
    // pin, the fourth removes "b", and the last finds an empty history.
    for (const ClearCase& c : cases) {
        EXPECT_EQ(t.request("history.clear", c.params), c.reply) << c.params;
        // The event is sent even when nothing was removed, as with "[]".
        EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(c.count_after, "cleared")}) << c.params;
    }
}

TEST(HistoryMethods, CopyPutsTheItemOnThePasteboardAndMovesItToTheFront) {
    ScratchDir dir("copy");
    TestEngine t(dir);
    // copy_text gives plain text and a source, so the RTF and HTML entries are set by hand and
    // recorded by the poll that follows.
    t.fixture().fixture_set_contents({{"public.utf8-plain-text", "rich"},
                                      {"public.rtf", "{\\rtf1 rich}"},
                                      {"public.html", "<b>rich</b>"}},
                                     "Writer");
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    t.copy_text("later");
    t.events.take();

    // The pasteboard member is the whole reply of fixture.pasteboard, so it also fixes the order
    // of the types: text, RTF, HTML and, last, the engine's own mark. A plain paste drops the RTF
    // and HTML but keeps the mark.
    struct CopyCase {
        const char* name;
        std::string params;
        std::string pasteboard;
    };
    const std::vector<CopyCase> cases = {
        {"plain as a number counts as false", "{\"id\":\"" + text_id("rich") + "\",\"plain\":1}",
         R"({"ok":{"png":false,"text":"rich","types":["public.utf8-plain-text","public.rtf","public.html",)"
         R"("com.tavrin.clip-engine.item"]}})"},
        {"plain", "{\"id\":\"" + text_id("rich") + "\",\"plain\":true}",
         R"({"ok":{"png":false,"text":"rich","types":["public.utf8-plain-text","com.tavrin.clip-engine.item"]}})"},
        {"default", id_param("rich"),
         R"({"ok":{"png":false,"text":"rich","types":["public.utf8-plain-text","public.rtf","public.html",)"
         R"("com.tavrin.clip-engine.item"]}})"},
    };
    for (const CopyCase& c : cases) {
        // Puts the other item in front before each case. Otherwise "rich" would still be first
        // from the case before, and the check of the front would prove nothing. The history stays
        // at 2 items, since this text is already in it.
        t.copy_text("later");
        t.events.take();
        EXPECT_EQ(t.request("history.copy", c.params), "{\"ok\":{}}") << c.name;
        EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(2, "pasted")}) << c.name;
        EXPECT_EQ(t.request("fixture.pasteboard"), c.pasteboard) << c.name;
        EXPECT_EQ(t.ids().front(), text_id("rich")) << c.name;
        // The engine's own write is not a copy.
        EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})") << c.name;
        EXPECT_EQ(t.events.take(), std::vector<std::string>{}) << c.name;
    }
    // One recorded copy and three pastes leave times at 1, and the source is still the app that
    // made the copy.
    const json::Value item = *t.ok("history.get", id_param("rich")).find("item");
    EXPECT_EQ(item.find("times")->as_u64(), 1u) << "pasting does not count as copying";
    EXPECT_EQ(item.find("source")->as_string(), "Writer");

    // A later foreign change is recorded again.
    t.copy_text("rich");
    EXPECT_EQ(t.ok("history.get", id_param("rich")).find("item")->find("times")->as_u64(), 2u);
}

TEST(HistoryMethods, CopyOfAPictureWhoseFileIsGoneFailsAndChangesNothing) {
    ScratchDir dir("copy-image");
    write_file(dir / "shot.png", make_png(4, 3));
    TestEngine t(dir);
    // The path goes through json_quoted because a Windows path holds backslashes, which JSON needs
    // escaped.
    ASSERT_EQ(t.request("fixture.copy", "{\"png_file\":" + json_quoted(path_to_utf8(dir / "shot.png")) + "}"),
              "{\"ok\":{}}");
    ASSERT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    // Taken while the picture is the only item, so the front of the list can be nothing else.
    const std::string id = t.ids().front();
    t.copy_text("after");
    // The picture's file is written by the saver. Without this the remove below could run before
    // the write, and the file would then turn up after all.
    t.saved();
    t.events.take();
    // An unchanged count at the end shows that the engine gave up before it touched the
    // pasteboard, so what was there is kept.
    const std::uint64_t count_before = t.fixture().change_count();

    std::filesystem::remove(path_from_utf8(image_path(t.data_dir(), id)));
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + id + "\"}"),
              R"({"error":{"code":"not_found","message":"The image's file is missing, so it can't be pasted"}})");
    EXPECT_EQ(t.fixture().change_count(), count_before);
    EXPECT_EQ(t.events.take(), std::vector<std::string>{});
    EXPECT_EQ(t.ids().front(), text_id("after"));
}

TEST(SettingsMethods, SetMergesClampsKeepsUnknownMembersAndEmits) {
    ScratchDir dir("settings");
    TestEngine t(dir);
    t.copy_text("x");
    t.events.take();

    // The reply holds the settings now in force, not those sent: 2 is raised to 5, and the members
    // left out come back with their values.
    EXPECT_EQ(t.request("settings.set", R"({"settings":{"max_items":2}})"),
              R"({"ok":{"keep_all":false,"max_items":5,"paused":false,"skip_concealed":false}})");
    EXPECT_EQ(t.events.take(), std::vector<std::string>{changed_event(1, "settings")});
    EXPECT_TRUE(path_exists(dir / "settings.json"));

    // Members not given keep their values; a name in another case is just another member.
    EXPECT_EQ(t.request("settings.set", R"({"settings":{"extra":1,"Paused":true}})"),
              R"({"ok":{"Paused":true,"extra":1,"keep_all":false,"max_items":5,"paused":false,)"
              R"("skip_concealed":false}})");
    EXPECT_EQ(t.request("settings.get"),
              R"({"ok":{"Paused":true,"extra":1,"keep_all":false,"max_items":5,"paused":false,)"
              R"("skip_concealed":false}})");

    // A fault changes nothing and emits nothing.
    t.events.take();
    const std::string file_before = read_file(dir / "settings.json");
    // keep_all is valid by itself, but the bad max_items turns down the whole request. Nothing is
    // applied in part, so keep_all still reads false below.
    EXPECT_EQ(t.request("settings.set", R"({"settings":{"keep_all":true,"max_items":"x"}})"),
              R"({"error":{"code":"bad_request","message":"The request isn't valid: invalid type: string \"x\", )"
              R"(expected usize"}})");
    EXPECT_EQ(read_file(dir / "settings.json"), file_before);
    EXPECT_EQ(t.events.take(), std::vector<std::string>{});
    EXPECT_FALSE(t.ok("settings.get").find("keep_all")->as_bool());
}

TEST(FixtureMethods, CopyAndInspectTheTestPasteboard) {
    ScratchDir dir("fixture");
    TestEngine t(dir);
    // The 5 among the types is not a string and is dropped without an error. The text brings its
    // own type, which stands before those named in the request.
    EXPECT_EQ(t.request("fixture.copy", R"({"text":"hi","types":["public.rtf",5],"app":"Notes"})"), "{\"ok\":{}}");
    EXPECT_EQ(t.request("fixture.pasteboard"),
              R"({"ok":{"png":false,"text":"hi","types":["public.utf8-plain-text","public.rtf"]}})");
    EXPECT_EQ(t.fixture().source_app(), "Notes");
    EXPECT_EQ(t.fixture().change_count(), 1u);

    // A picture file that cannot be read leaves the pasteboard as it was.
    const std::string missing = t.request("fixture.copy", "{\"text\":\"x\",\"png_file\":" +
                                                              json_quoted(path_to_utf8(dir / "nope.png")) + "}");
    EXPECT_TRUE(missing.starts_with(R"({"error":{"code":"io","message":"Couldn't read the history files in )"))
        << missing;
    // The request also held a text and no app, yet neither had an effect: the count is still 1 and
    // the source still "Notes".
    EXPECT_EQ(t.fixture().change_count(), 1u);
    EXPECT_EQ(t.fixture().source_app(), "Notes");

    // fixture.copy takes the file's bytes as they are and does not decode them, so a test can
    // offer the engine a broken picture.
    write_file(dir / "p.png", "not really a png");
    EXPECT_EQ(t.request("fixture.copy", "{\"png_file\":" + json_quoted(path_to_utf8(dir / "p.png")) + "}"),
              "{\"ok\":{}}");
    EXPECT_EQ(t.request("fixture.pasteboard"), R"({"ok":{"png":true,"text":null,"types":["public.png"]}})");
    // A copy without "app" clears the source; the "Notes" of the earlier copy does not stay.
    EXPECT_EQ(t.fixture().source_app(), "");

    // Text that is not UTF-8 is shown with U+FFFD.
    t.fixture().fixture_set_contents({{"public.utf8-plain-text", "a\xFF"}}, "");
    // The bytes EF BF BD are U+FFFD in UTF-8. They need hex escapes, which a raw string would not
    // read.
    EXPECT_EQ(t.request("fixture.pasteboard"),
              "{\"ok\":{\"png\":false,\"text\":\"a\xEF\xBF\xBD\",\"types\":[\"public.utf8-plain-text\"]}}");

    // Parameters that are not an object empty the pasteboard.
    EXPECT_EQ(t.request("fixture.copy", "[1]"), "{\"ok\":{}}");
    EXPECT_EQ(t.request("fixture.pasteboard"), R"({"ok":{"png":false,"text":null,"types":[]}})");
    // No poll was run in this test, and fixture.copy by itself changes only the pasteboard, so the
    // engine has had nothing to report.
    EXPECT_EQ(t.events.take(), std::vector<std::string>{});
}

// A pasteboard that is not the test pasteboard, and whose writes can be made to fail.
class ScriptedPasteboard final : public Pasteboard {
public:
    std::uint64_t change_count() override { return inner.change_count(); }
    PasteboardCapture read(bool skip_concealed) override { return inner.read(skip_concealed); }
    // A refused write returns before inner is touched, so the contents and the change count stay
    // as they were.
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent& content) override {
        if (fail_writes) return err(engine_error(error_code::pasteboard, "Another app is holding the clipboard"));
        return inner.write(content);
    }
    std::string source_app() override { return inner.source_app(); }
    void wait(std::chrono::milliseconds timeout) override { inner.wait(timeout); }

    // Does the real work, and tests set the clipboard through it. The engine is handed the wrapper
    // and not this member, so its fixture methods find no test pasteboard.
    FixturePasteboard inner;
    std::atomic<bool> fail_writes{false};
};

TEST(FixtureMethods, OnlyTheTestEngineHasThem) {
    ScratchDir dir("no-fixture");
    auto board = std::make_shared<ScriptedPasteboard>();
    EventLog events;
    std::unique_ptr<Engine> engine = engine_with_pasteboard(dir, board, events.callback());
    const std::string refused =
        R"({"error":{"code":"bad_request","message":"Only the test engine has a fixture pasteboard"}})";
    // The refusal comes before the file is looked at: the path does not exist, yet the reply is
    // not the io error.
    EXPECT_EQ(handle_request(*engine, "fixture.copy", R"({"png_file":"/no/such/file.png"})"), refused);
    EXPECT_EQ(handle_request(*engine, "fixture.pasteboard", ""), refused);
    EXPECT_EQ(handle_request(*engine, "engine.info", ""),
              "{\"ok\":{\"abi\":1,\"data_dir\":" + json_quoted(dir.utf8()) + ",\"fixture\":false,\"version\":\"0.1.0\"}}");
}

TEST(HistoryMethods, AFailedWriteChangesNeitherHistoryNorOwnWrite) {
    ScratchDir dir("failed-write");
    auto board = std::make_shared<ScriptedPasteboard>();
    EventLog events;
    std::unique_ptr<Engine> engine = engine_with_pasteboard(dir, board, events.callback());
    for (const char* text : {"first", "second"}) {
        // Each text has to be polled before the next one replaces it, or only "second" would reach
        // the history.
        board->inner.fixture_set_contents({{"public.utf8-plain-text", text}}, "");
        ASSERT_EQ(handle_request(*engine, "watch.poll", ""), R"({"ok":{"added":true}})");
    }
    events.take();

    board->fail_writes = true;
    EXPECT_EQ(handle_request(*engine, "history.copy", id_param("first")),
              R"({"error":{"code":"pasteboard","message":"Another app is holding the clipboard"}})");
    // own_write holds the change count of the engine's own write, and unseen_change_count as long
    // as there has been none. A refused write must leave it so, since the pasteboard has no change
    // that belongs to the engine.
    EXPECT_EQ(engine->shared().own_write.load(), unseen_change_count);
    EXPECT_EQ(events.take(), std::vector<std::string>{});
    const std::string list = handle_request(*engine, "history.list", "");
    // Compares positions in the reply's text: the list runs from newest to oldest, so "second"
    // still stands before "first".
    EXPECT_LT(list.find(text_id("second")), list.find(text_id("first"))) << "order unchanged";

    board->fail_writes = false;
    EXPECT_EQ(handle_request(*engine, "history.copy", id_param("first")), "{\"ok\":{}}");
    // After a write that worked the two counts are equal, which is how a later poll step can tell
    // this change from a foreign copy.
    EXPECT_EQ(engine->shared().own_write.load(), board->inner.change_count());
    EXPECT_EQ(events.take(), std::vector<std::string>{changed_event(2, "pasted")});
}

}  // namespace
}  // namespace tavrin::testing
