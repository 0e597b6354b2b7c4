// The saver: what couldn't be saved is saved later without another change, and once more when the
// engine closes; the user is told when the history is saved again; folders that went away are made
// again; and a copy whose read is cut short by the end is said in the log.
#include <gtest/gtest.h>

#include "base/env.hpp"
#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/files.hpp"
#include "history/item.hpp"
#include "support/crafted_png.hpp"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::vector<std::pair<std::string, std::string>> events_of_type(const std::vector<std::string>& events,
                                                                std::string_view type) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& e : events) {
        Result<json::Value, json::Error> v = json::parse(e);
        if (!v || v->find("type") == nullptr || v->find("type")->as_string() != type) continue;
        const json::Value* kind = v->find("kind");
        out.emplace_back(kind != nullptr ? kind->as_string() : "", v->find("message")->as_string());
    }
    return out;
}

// What the files hold: ids, with the pinned flag, of pinned.json then history.json.
std::vector<std::pair<std::string, bool>> on_disk(const ScratchDir& dir) {
    std::vector<std::pair<std::string, bool>> out;
    for (const char* name : {"pinned.json", "history.json"}) {
        auto file = read_item_file(path_to_utf8(dir / name));
        EXPECT_TRUE(file.ok()) << name;
        if (file && *file)
            for (const Item& item : (*file)->items) out.emplace_back(item.id, item.pinned);
    }
    return out;
}

// A disk that can't be written: folders where the item files' temporary files go, and a file where
// the picture folder goes.
struct FullDisk {
    const ScratchDir& dir;
    fs::path temp(std::string_view name) const {
        return dir / (std::string(name) + ".tmp-" + std::to_string(current_process_id()));
    }
    void fill() const {
        fs::create_directories(temp("pinned") / "x");
        fs::create_directories(temp("history") / "x");
        fs::remove_all(dir / "images");
        write_file(dir / "images", "no room");
    }
    void free() const {
        fs::remove_all(temp("pinned"));
        fs::remove_all(temp("history"));
        fs::remove(dir / "images");
    }
};

std::string png_params(const ScratchDir& dir, const std::string& png) {
    write_file(dir / "copied.png", png);
    return "{\"png_file\":" + json_quoted(path_to_utf8(dir / "copied.png")) + "}";
}

const std::string resolved_change =
    R"({"kind":"change","message":"The history is saved again, with the changes that couldn't be saved before.","type":"resolved"})";
const std::string resolved_save =
    R"({"kind":"save","message":"The history is saved again, with the copies that couldn't be saved before.","type":"resolved"})";

// Copies, a picture, a pin and a delete made while the disk is full are each told once, tried again
// after a wait that grows (not told again), and saved once there is room, with no change after them.
TEST(Saver, WhatCouldntBeSavedIsSavedLaterWithoutAnotherChange) {
    ScratchDir dir("saver-later");
    TestEngine t(dir);
    t.set_first_save_retry(milliseconds(50));
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("to delete");
    t.copy_text("to pin");
    t.saved();
    t.events.take();

    const FullDisk disk{dir};
    disk.fill();
    t.copy_text("copied while full");
    const std::string png = make_png(30, 20);
    t.request("fixture.copy", png_params(dir, png));
    ASSERT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    EXPECT_EQ(t.request("history.pin", "{\"id\":\"" + text_id("to pin") + "\",\"pinned\":true}"), "{\"ok\":{}}");
    EXPECT_EQ(t.request("history.delete", "{\"id\":\"" + text_id("to delete") + "\"}"), "{\"ok\":{}}");
    t.saved();
    // Tried again after a wait that doubles each time: each failed try tells nothing new.
    SaverState& saver = t.engine->shared().saver;
    {
        std::unique_lock lock(saver.mutex);
        const std::uint64_t failed = saver.failed_saves;
        ASSERT_TRUE(saver.changed.wait_for(lock, std::chrono::seconds(20), [&] { return saver.failed_saves >= failed + 3; }));
    }
    const std::vector<std::pair<std::string, std::string>> told = events_of_type(t.events.take(), "problem");
    ASSERT_EQ(told.size(), 4u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0].first, "save");
    EXPECT_TRUE(told[0].second.starts_with("A copy is in the history but couldn't be saved: ")) << told[0].second;
    EXPECT_EQ(told[1].first, "save");
    EXPECT_EQ(told[2], (std::pair<std::string, std::string>{"change", told[2].second}));
    EXPECT_TRUE(told[2].second.starts_with("The item was pinned, but the change couldn't be saved: ")) << told[2].second;
    EXPECT_TRUE(told[3].second.starts_with("The item was deleted, but the change couldn't be saved: ")) << told[3].second;

    disk.free();
    ASSERT_TRUE(t.events.wait_for(resolved_change)) << ::testing::PrintToString(t.events.take());
    ASSERT_TRUE(t.events.wait_for(resolved_save));
    const std::string picture = content_id(ItemKind::Image, png);
    EXPECT_EQ(read_file(path_from_utf8(image_path(dir.utf8(), picture))), png);
    EXPECT_EQ(on_disk(dir), (std::vector<std::pair<std::string, bool>>{{text_id("to pin"), true},
                                                                       {picture, false},
                                                                       {text_id("copied while full"), false}}));
    const std::vector<std::string> after = t.events.take();
    EXPECT_EQ(events_of_type(after, "resolved").size(), 2u) << "each kind is said once";
    EXPECT_TRUE(events_of_type(after, "problem").empty());
}

// A picture copied while its file can't be written is in the history and can be pasted meanwhile.
TEST(Saver, APictureThatCantBeWrittenCanBePastedMeanwhile) {
    ScratchDir dir("saver-picture");
    TestEngine t(dir);
    const FullDisk disk{dir};
    disk.fill();
    const std::string png = make_png(12, 7);
    t.request("fixture.copy", png_params(dir, png));
    ASSERT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    t.saved();
    const std::vector<std::string> events = t.events.take();
    EXPECT_TRUE(std::find(events.begin(), events.end(), changed_event(1, "copied")) != events.end());
    EXPECT_FALSE(std::find(events.begin(), events.end(), skipped_event("unreadable")) != events.end());
    t.request("fixture.copy", R"({"text":"something else"})");
    ASSERT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    const std::string id = content_id(ItemKind::Image, png);
    EXPECT_EQ(t.request("history.copy", "{\"id\":\"" + id + "\"}"), "{\"ok\":{}}");
    EXPECT_EQ(t.fixture().fixture_contents(), (std::vector<PasteboardEntry>{{"public.png", png}, engine_mark}));
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + id + "\"}").find("item");
    EXPECT_EQ(item.find("width")->as_u64(), 12u);
}

// The end of the engine tries once more what couldn't be saved, without waiting for the next try; a
// last try that fails says what is lost.
TEST(Saver, TheEndSavesOnceMore) {
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room again by the end" : "still full at the end");
        ScratchDir dir("saver-end");
        TestEngine t(dir);
        t.set_first_save_retry(std::chrono::hours(1));
        t.ok("settings.set", R"({"settings":{"keep_all":true}})");
        t.saved();
        const FullDisk disk{dir};
        disk.fill();
        t.copy_text("the last copy");
        t.saved();
        if (room) disk.free();
        t.events.take();
        EXPECT_TRUE(t.engine->close(std::chrono::seconds(10)));
        const std::vector<std::string> events = t.events.take();
        if (room) {
            EXPECT_EQ(on_disk(dir), (std::vector<std::pair<std::string, bool>>{{text_id("the last copy"), false}}));
            EXPECT_EQ(events, std::vector<std::string>{resolved_save});
        } else {
            const auto told = events_of_type(events, "problem");
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(events);
            EXPECT_TRUE(told[0].second.starts_with("The history couldn't be saved as it closed, so what changed since "
                                                   "its last save is lost: "))
                << told[0].second;
        }
    }
}

// A folder deleted while the program runs is made again by the next save into it: the picture folder,
// or the whole data folder with the settings and the pins.
TEST(Saver, FoldersThatWentAwayAreMadeAgain) {
    for (const char* gone : {"images", ""}) {
        SCOPED_TRACE(*gone ? gone : "the data folder");
        ScratchDir dir("saver-folder");
        ScratchDir source("saver-source");
        const std::string png = make_png(9, 9);
        {
            TestEngine t(dir);
            t.ok("settings.set", R"({"settings":{"keep_all":true,"max_items":12}})");
            t.copy_text("pinned before");
            t.ok("history.pin", "{\"id\":\"" + text_id("pinned before") + "\",\"pinned\":true}");
            t.saved();
            fs::remove_all(dir / gone);
            t.request("fixture.copy", png_params(source, png));
            ASSERT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
            t.copy_text("copied after");
            t.saved();
            EXPECT_EQ(read_file(path_from_utf8(image_path(dir.utf8(), content_id(ItemKind::Image, png)))), png);
            EXPECT_TRUE(events_of_type(t.events.take(), "problem").empty());
        }
        TestEngine again(dir);
        EXPECT_EQ(again.ids(), (std::vector<std::string>{text_id("copied after"), content_id(ItemKind::Image, png),
                                                         text_id("pinned before")}));
        EXPECT_EQ(again.ok("settings.get").find("max_items")->as_u64(), 12u);
    }
}

// A folder made where history.json belongs while the program runs is moved aside by the saver, which
// says so, and the history goes on being saved.
TEST(Saver, AFolderMadeWhereAnItemFileBelongsIsMovedAside) {
    ScratchDir dir("saver-in-the-way");
    TestEngine t(dir);
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("before");
    t.saved();
    fs::remove(dir / "history.json");
    write_file(dir / "history.json" / "notes.txt", "the user's");
    t.events.take();
    t.copy_text("after");
    t.saved();
    const auto told = events_of_type(t.events.take(), "problem");
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0], (std::pair<std::string, std::string>{
                           "open", "A folder named history.json was in the way in " + dir.utf8() +
                                       ": it is kept, with everything in it, as history.folder.json, and the history "
                                       "saves its recent items as before."}));
    EXPECT_EQ(read_file(dir / "history.folder.json" / "notes.txt"), "the user's");
    EXPECT_EQ(on_disk(dir), (std::vector<std::pair<std::string, bool>>{{text_id("after"), false},
                                                                       {text_id("before"), false}}));
}

// A clipboard whose content another program holds: every read fails, each one for a new change.
class HeldClipboard final : public Pasteboard {
public:
    std::uint64_t change_count() override { return count_.load(); }
    PasteboardCapture read(bool) override {
        reads_.fetch_add(1);
        return {PasteboardUnavailable{}, count_.fetch_add(1) + 1};
    }
    Result<std::uint64_t, PasteboardWriteError> write(const ClipContent&) override { return count_.fetch_add(1) + 1; }
    std::string source_app() override { return ""; }
    void wait(milliseconds timeout) override { std::this_thread::sleep_for(std::min(timeout, milliseconds(10))); }
    int reads() const { return reads_.load(); }

private:
    std::atomic<std::uint64_t> count_{1};
    std::atomic<int> reads_{0};
};

// The end comes while a copy waits for its read to be tried again: the log says it was dropped.
TEST(Saver, ACopyWaitingForItsReadWhenTheEndComesIsSaidInTheLog) {
    ScratchDir dir("read-dropped");
    auto clipboard = std::make_shared<HeldClipboard>();
    EventLog events;
    std::unique_ptr<Engine> engine = engine_with_pasteboard(dir, clipboard, events.callback());
    engine->start_watching();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clipboard->reads() < 2 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(milliseconds(5));
    ASSERT_GE(clipboard->reads(), 2);
    EXPECT_TRUE(engine->close(std::chrono::seconds(10)));
    const auto logged = events_of_type(events.take(), "log");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].second, "A copy was dropped as the history closed: another program still held the clipboard "
                                "after 1 read of it");
}

}  // namespace
}  // namespace tavrin::testing
