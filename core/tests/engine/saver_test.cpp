// The saver: what couldn't be saved is saved later without another change, and once more when the
// engine closes; the user is told when the history is saved again; folders that went away are made
// again; and a copy whose read is cut short by the end is said in the log.
#include <algorithm>
#include <atomic>
#include <functional>
#include <new>

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "base/text.hpp"
#include "engine_test_support.hpp"
#include "history/clipboard_file.hpp"
#include "history/files.hpp"
#include "history/item.hpp"
#include "history/save.hpp"
#include "support/crafted_png.hpp"
#include "support/item_files.hpp"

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
        auto file = testing::read_item_file(path_to_utf8(dir / name));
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
const std::string resolved_save_removed =
    R"({"kind":"save","message":"The history is saved again; the copies that couldn't be saved were removed from it before they could be.","type":"resolved"})";

// A picture folder that can't be written (a file in its place), while the item files can be.
void fill_picture_folder(const ScratchDir& dir) {
    fs::remove_all(dir / "images");
    write_file(dir / "images", "no room");
}
void free_picture_folder(const ScratchDir& dir) { fs::remove(dir / "images"); }

// Waits until the saver has nothing to do: no change waiting, no save under way and no retry due
// (everything is saved, or nothing is left that a save could write). False when the limit came first.
bool saver_idle(TestEngine& t, milliseconds limit = std::chrono::seconds(10)) {
    SaverState& saver = t.engine->shared().saver;
    std::unique_lock lock(saver.mutex);
    return saver.changed.wait_for(lock, limit, [&] { return !saver.asked && !saver.busy && !saver.retry_due; });
}

// Waits until the saver failed `count` saves in all.
bool saver_failed(TestEngine& t, std::uint64_t count) {
    SaverState& saver = t.engine->shared().saver;
    std::unique_lock lock(saver.mutex);
    return saver.changed.wait_for(lock, std::chrono::seconds(20), [&] { return saver.failed_saves >= count; });
}

// Waits until `count` problems were told since the events were last taken. A failed round need not
// be the one that tells a change's failure: a round that began just before the change may take its
// files with its own and fail first, and the change is told by the next round, which covers it.
bool problems_told(TestEngine& t, std::size_t count) {
    return t.events.wait_until(
        [&](const std::vector<std::string>& events) { return events_of_type(events, "problem").size() >= count; });
}

std::uint64_t saver_rounds(TestEngine& t) {
    SaverState& saver = t.engine->shared().saver;
    std::lock_guard lock(saver.mutex);
    return saver.rounds;
}

// A copied picture: its id.
std::string copy_picture(TestEngine& t, const ScratchDir& source, int seed) {
    const std::string png = make_png(10 + seed, 8);
    t.request("fixture.copy", png_params(source, png));
    EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":true}})");
    return content_id(ItemKind::Image, png);
}

std::string id_params(const std::string& id) { return "{\"id\":\"" + id + "\"}"; }

// Copies, a picture, a pin and a delete made while the disk is full are told once for each sentence
// (the copies, the picture among them, as one), tried again after a wait that grows (not told again),
// and saved once there is room, with no change after them.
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
    ASSERT_EQ(told.size(), 3u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0].first, "save");
    EXPECT_TRUE(told[0].second.starts_with("A copy is in the history but couldn't be saved: ")) << told[0].second;
    EXPECT_EQ(told[1], (std::pair<std::string, std::string>{"change", told[1].second}));
    EXPECT_TRUE(told[1].second.starts_with("The item was pinned, but the change couldn't be saved: ")) << told[1].second;
    EXPECT_TRUE(told[2].second.starts_with("The item was deleted, but the change couldn't be saved: ")) << told[2].second;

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
    EXPECT_EQ(t.fixture().fixture_contents(), (std::vector<PasteboardEntry>{{"public.png", png}, engine_mark(t.fixture(), ClipImage{png})}));
    const json::Value item = *t.ok("history.get", "{\"id\":\"" + id + "\"}").find("item");
    EXPECT_EQ(item.find("width")->as_u64(), 12u);
}

// The end of the engine tries once more what couldn't be saved, without waiting for the next try; a
// last try that fails says what is lost, and why.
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
            EXPECT_TRUE(told[0].second.starts_with("The history couldn't be saved as it closed, so 1 copied text is lost: "
                                                   "Couldn't write the history files in "))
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

// A picture whose files can't be written leaves the list while the history isn't kept on disk (the
// default): nothing is left that a save could write, so the saver waits for the next change rather
// than trying again and again, and each later change is one round. The end of the problem says what
// became of the copy.
TEST(Saver, WaitsForAChangeOnceNothingIsLeftToWrite) {
    struct Case {
        const char* name;
        std::function<void(TestEngine&, const std::string& picture)> remove;
    };
    const Case cases[] = {
        {"deleted", [](TestEngine& t, const std::string& id) { t.ok("history.delete", id_params(id)); }},
        {"cleared", [](TestEngine& t, const std::string&) { t.ok("history.clear"); }},
        {"pushed out by newer copies",
         [](TestEngine& t, const std::string&) {
             for (int i = 0; i < 5; ++i) t.copy_text("newer " + std::to_string(i));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("saver-idle");
        ScratchDir source("saver-idle-source");
        TestEngine t(dir);
        t.set_first_save_retry(milliseconds(20));
        t.ok("settings.set", R"({"settings":{"max_items":5}})");
        fill_picture_folder(dir);
        const std::string picture = copy_picture(t, source, 1);
        // Told, so that its end is told too.
        ASSERT_TRUE(problems_told(t, 1)) << ::testing::PrintToString(t.events.take());
        c.remove(t, picture);
        ASSERT_TRUE(saver_idle(t)) << "the saver goes on trying with nothing to write";
        EXPECT_EQ(t.engine->unsaved(), std::nullopt);
        EXPECT_TRUE(t.events.wait_for(resolved_save_removed, milliseconds(0))) << ::testing::PrintToString(t.events.take());

        // Also once the folder can be written again: one round a change.
        free_picture_folder(dir);
        const std::uint64_t before = saver_rounds(t);
        for (const char* text : {"later", "later still"}) {
            t.copy_text(text);
            ASSERT_TRUE(saver_idle(t));
        }
        EXPECT_EQ(saver_rounds(t), before + 2);
    }
}

// A save that threw after it took the files to write (memory ran out while their texts were made)
// leaves them marked: the next try writes the change.
TEST(Saver, AChangeWhoseSaveThrewIsSavedByTheNextTry) {
    ScratchDir dir("saver-threw");
    TestEngine t(dir);
    t.set_first_save_retry(milliseconds(20));
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("before");
    ASSERT_TRUE(saver_idle(t));
    {
        SaverState& saver = t.engine->shared().saver;
        std::lock_guard lock(saver.mutex);
        saver.before_write = [throws = std::make_shared<std::atomic<int>>(1)] {
            if (throws->fetch_sub(1) > 0) throw std::bad_alloc();
        };
    }
    t.copy_text("copied as memory ran out");
    ASSERT_TRUE(saver_failed(t, 1));
    ASSERT_TRUE(saver_idle(t));
    EXPECT_EQ(on_disk(dir), (std::vector<std::pair<std::string, bool>>{{text_id("copied as memory ran out"), false},
                                                                       {text_id("before"), false}}));
}

// One picture that can't be written is told, and nothing else: the texts copied after it are on disk
// (or, with the history not kept on disk, were never to be). "Saved again" comes as soon as nothing
// is left unsaved, whether the picture's files were written or its item left the list, and says which.
TEST(Saver, APictureThatCantBeWrittenIsToldAloneAndItsEndSaysWhatBecameOfIt) {
    for (const bool keep_all : {true, false}) {
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(std::string(keep_all ? "history kept on disk" : "history not kept on disk") +
                         (deleted ? ", the picture deleted" : ", room again"));
            ScratchDir dir("saver-one-picture");
            ScratchDir source("saver-one-picture-source");
            TestEngine t(dir);
            t.set_first_save_retry(milliseconds(20));
            if (keep_all) t.ok("settings.set", R"({"settings":{"keep_all":true}})");
            ASSERT_TRUE(saver_idle(t));
            t.events.take();
            fill_picture_folder(dir);
            const std::string picture = copy_picture(t, source, 2);
            ASSERT_TRUE(saver_failed(t, 1));
            for (const char* text : {"one", "two", "three"}) {
                t.copy_text(text);
                t.saved();
            }
            const auto told = events_of_type(t.events.take(), "problem");
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_TRUE(told[0].second.starts_with("A copy is in the history but couldn't be saved: Couldn't write the "
                                                   "history files in "))
                << told[0].second;
            // Named by no file while the history isn't kept on disk, the picture is gone after the end
            // whatever is written: it doesn't count as unsaved.
            const std::optional<UnsavedSummary> unsaved = t.engine->unsaved();
            ASSERT_EQ(unsaved.has_value(), keep_all);
            if (keep_all) {
                EXPECT_EQ(unsaved->pictures, 1u);
                EXPECT_EQ(unsaved->texts + unsaved->changes, 0u);
                EXPECT_EQ(on_disk(dir), (std::vector<std::pair<std::string, bool>>{
                                            {text_id("three"), false}, {text_id("two"), false}, {text_id("one"), false}}));
            }

            if (deleted) {
                t.ok("history.delete", id_params(picture));
            } else {
                free_picture_folder(dir);
            }
            ASSERT_TRUE(t.events.wait_for(deleted ? resolved_save_removed : resolved_save))
                << ::testing::PrintToString(t.events.take());
            ASSERT_TRUE(saver_idle(t));
            EXPECT_EQ(t.engine->unsaved(), std::nullopt);
            EXPECT_EQ(path_exists(path_from_utf8(image_path(dir.utf8(), picture))), !deleted);
        }
    }
}

// A problem that lasts is told once while it lasts, not once per copy; once it is over, the next
// failure is told again.
TEST(Saver, AProblemIsToldOnceWhileItLasts) {
    ScratchDir dir("saver-once");
    ScratchDir source("saver-once-source");
    TestEngine t(dir);
    t.set_first_save_retry(milliseconds(20));
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    ASSERT_TRUE(saver_idle(t));
    t.events.take();
    const FullDisk disk{dir};
    disk.fill();
    for (int i = 0; i < 3; ++i) {
        t.copy_text("while full " + std::to_string(i));
        t.saved();
        copy_picture(t, source, 10 + i);
        t.saved();
    }
    ASSERT_TRUE(saver_failed(t, 7));  // retries too
    EXPECT_EQ(events_of_type(t.events.take(), "problem").size(), 1u);
    disk.free();
    ASSERT_TRUE(t.events.wait_for(resolved_save));
    ASSERT_TRUE(saver_idle(t));
    t.events.take();
    disk.fill();
    t.copy_text("full again");
    t.saved();
    const auto told = events_of_type(t.events.take(), "problem");
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_TRUE(told[0].second.starts_with("A copy is in the history but couldn't be saved: ")) << told[0].second;
    disk.free();
}

// While the saves fail, the pictures not written yet fill the memory kept for them, and the pictures
// copied after are refused: that is said once too, not once a copy.
TEST(Saver, PicturesRefusedForWantOfMemoryAreToldOnceWhileSavesFail) {
    ScratchDir dir("saver-refused");
    ScratchDir source("saver-refused-source");
    TestEngine t(dir);
    t.set_first_save_retry(std::chrono::hours(1));
    ASSERT_TRUE(saver_idle(t));
    fill_picture_folder(dir);
    copy_picture(t, source, 20);
    t.saved();
    {
        std::lock_guard lock(t.engine->shared().history_mutex);
        HistoryStore& store = t.engine->shared().history;
        store.pending_picture_limit = pending_picture_bytes(store);
    }
    for (int seed = 21; seed < 24; ++seed) {
        t.request("fixture.copy", png_params(source, make_png(10 + seed, 8)));
        EXPECT_EQ(t.request("watch.poll"), R"({"ok":{"added":false}})");
    }
    const auto told = events_of_type(t.events.take(), "problem");
    ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(told);
    EXPECT_TRUE(told[0].second.starts_with("A copy is in the history but couldn't be saved: ")) << told[0].second;
    EXPECT_TRUE(told[1].second.starts_with("A copy couldn't be recorded: the pictures not saved yet already take "))
        << told[1].second;
}

// clipboard.json, which keeps an item the user removed from coming back at the next start, is written
// with the other files: a folder in its place is moved aside as theirs are, and a write that fails is
// tried again with them, while the user is told that a removed item may come back.
TEST(Saver, TheRemovedItemsMarkIsSavedWithTheOtherFiles) {
    const char* mark = "clipboard.json";
    {
        SCOPED_TRACE("a folder in its place");
        ScratchDir dir("saver-mark-folder");
        TestEngine t(dir);
        // Made once the round the start asks for is over, which would set aside a folder still being made.
        ASSERT_TRUE(saver_idle(t));
        write_file(dir / mark / "notes.txt", "the user's");
        t.copy_text("token 7f3a");
        t.ok("history.delete", id_params(text_id("token 7f3a")));
        ASSERT_TRUE(saver_idle(t));
        const auto told = events_of_type(t.events.take(), "problem");
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        EXPECT_EQ(told[0], (std::pair<std::string, std::string>{
                               "open", "A folder named clipboard.json was in the way in " + dir.utf8() +
                                           ": it is kept, with everything in it, as clipboard.folder.json."}));
        EXPECT_EQ(read_file(dir / "clipboard.folder.json" / "notes.txt"), "the user's");
        EXPECT_TRUE(parse_removed_change(read_file(dir / mark)).has_value());
    }
    {
        SCOPED_TRACE("a write that fails");
        ScratchDir dir("saver-mark-full");
        TestEngine t(dir);
        t.set_first_save_retry(milliseconds(20));
        const FullDisk disk{dir};
        fs::create_directories(disk.temp("clipboard") / "x");
        t.copy_text("token 7f3a");
        t.ok("history.delete", id_params(text_id("token 7f3a")));
        ASSERT_TRUE(problems_told(t, 1)) << ::testing::PrintToString(t.events.take());
        const auto told = events_of_type(t.events.take(), "problem");
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        EXPECT_EQ(told[0].first, "change");
        EXPECT_TRUE(told[0].second.starts_with("A removed item may come back at the next start while it is on the "
                                               "clipboard: Couldn't write the history files in "))
            << told[0].second;
        const std::optional<UnsavedSummary> unsaved = t.engine->unsaved();
        ASSERT_TRUE(unsaved.has_value());
        EXPECT_TRUE(unsaved->removed_change);
        fs::remove_all(disk.temp("clipboard"));
        ASSERT_TRUE(t.events.wait_for(resolved_change)) << ::testing::PrintToString(t.events.take());
        EXPECT_TRUE(parse_removed_change(read_file(dir / mark)).has_value());
    }
}

// A data folder deleted while the program runs, or one of its files, is written again by the next
// round, without a change that asks for it (a text copied while the history isn't kept on disk asks
// for none), and by the end at the latest.
TEST(Saver, FilesDeletedMeanwhileAreWrittenAgainWithoutAChangeForThem) {
    struct Case {
        const char* name;
        const char* gone;  // "": the data folder
        bool keep_all;
        bool copy_after;  // a copy after it, or only the end
    };
    const Case cases[] = {
        {"the data folder, then the end", "", true, false},
        {"the data folder, then a copy that asks for no file", "", false, true},
        {"pinned.json, then the end", "pinned.json", false, false},
        {"history.json, then the end", "history.json", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("saver-gone");
        std::vector<std::string> ids;
        {
            TestEngine t(dir);
            t.ok("settings.set", std::string(R"({"settings":{"max_items":12,"keep_all":)") +
                                     (c.keep_all ? "true" : "false") + "}}");
            for (int i = 0; i < 8; ++i) t.copy_text("item " + std::to_string(i));
            for (int i = 0; i < 3; ++i) t.ok("history.pin", "{\"id\":\"" + text_id("item " + std::to_string(i)) + "\",\"pinned\":true}");
            ASSERT_TRUE(saver_idle(t));
            ids = t.ids();
            fs::remove_all(dir / c.gone);
            if (c.copy_after) {
                // Copied again: already listed, so the list is the same.
                t.copy_text("item 7");
                ASSERT_TRUE(saver_idle(t));
                EXPECT_TRUE(path_exists(dir / (*c.gone ? c.gone : "pinned.json")));
            }
            EXPECT_TRUE(t.engine->close(std::chrono::seconds(10)));
            EXPECT_TRUE(events_of_type(t.events.take(), "problem").empty());
        }
        TestEngine again(dir);
        // Copied within a millisecond of each other: their order may differ.
        std::vector<std::string> back = again.ids();
        std::sort(back.begin(), back.end());
        if (!c.keep_all) ids = {text_id("item 0"), text_id("item 1"), text_id("item 2")};
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(back, ids);
        EXPECT_EQ(again.ok("settings.get").find("max_items")->as_u64(), 12u);
    }
}

// A pause asked for while settings.json can't be written is in force at once (the request says the
// file couldn't be written) and is written by a later try, like every other change.
TEST(Saver, APauseThatCouldntBeWrittenIsWrittenLater) {
    ScratchDir dir("saver-pause");
    TestEngine t(dir);
    t.set_first_save_retry(milliseconds(20));
    t.ok("settings.set", R"({"settings":{"max_items":20}})");
    const FullDisk disk{dir};
    fs::create_directories(disk.temp("settings") / "x");
    const std::string reply = t.request("settings.set", R"({"settings":{"paused":true}})");
    EXPECT_TRUE(reply.starts_with(R"({"error":{"code":"io")")) << reply;
    ASSERT_TRUE(saver_failed(t, 1));
    fs::remove_all(disk.temp("settings"));
    ASSERT_TRUE(saver_idle(t));
    t.engine.reset();
    TestEngine again(dir);
    EXPECT_TRUE(again.ok("settings.get").find("paused")->as_bool());
}

// Before the program ends: the engine takes no more changes, tries once more, and says what it still
// couldn't save and why; it goes on trying when asked, and says nothing is left once it could.
TEST(Saver, BeforeTheEndWhatCantBeSavedIsSaidAndTriedAgain) {
    ScratchDir dir("saver-stop");
    ScratchDir source("saver-stop-source");
    TestEngine t(dir);
    t.set_first_save_retry(std::chrono::hours(1));
    t.ok("settings.set", R"({"settings":{"keep_all":true}})");
    t.copy_text("pin me");
    ASSERT_TRUE(saver_idle(t));
    const FullDisk disk{dir};
    disk.fill();
    t.copy_text("first");
    t.copy_text("second");
    copy_picture(t, source, 3);
    t.ok("history.pin", "{\"id\":\"" + text_id("pin me") + "\",\"pinned\":true}");
    const std::optional<UnsavedSummary> unsaved = t.engine->stop_changes_and_save(std::chrono::seconds(10));
    ASSERT_TRUE(unsaved.has_value());
    EXPECT_EQ(unsaved->texts, 2u);
    EXPECT_EQ(unsaved->pictures, 1u);
    EXPECT_EQ(unsaved->changes, 1u);
    EXPECT_TRUE(unsaved->error.starts_with("Couldn't write the history files in " + dir.utf8())) << unsaved->error;
    EXPECT_EQ(describe_unsaved(*unsaved).what, "2 copied texts, 1 copied picture and 1 change to the history");
    EXPECT_TRUE(t.request("history.list").starts_with(R"({"error":)"));

    disk.free();
    t.engine->save_again();
    ASSERT_TRUE(saver_idle(t));
    EXPECT_EQ(t.engine->unsaved(), std::nullopt);
    t.events.take();
    EXPECT_TRUE(t.engine->close(std::chrono::seconds(10)));
    EXPECT_TRUE(events_of_type(t.events.take(), "problem").empty());
    EXPECT_EQ(on_disk(dir).size(), 4u);
}

// Before the end only what a save would keep counts: with the history not kept on disk an unpinned
// picture is named by no file, so its files, written or not, are gone after the end; nobody is asked
// about it, and the last save doesn't say it is lost. A pinned picture, or any picture while the
// history is kept, is counted.
TEST(Saver, BeforeTheEndOnlyWhatASaveWouldKeepCounts) {
    struct Case {
        const char* name;
        bool keep_all;
        bool pin_picture;
        bool pin_a_text;  // with pinned.json unwritable too
        std::optional<UnsavedSummary> expected;
    };
    const Case cases[] = {
        {"not kept on disk, an unpinned picture", false, false, false, std::nullopt},
        {"not kept on disk, an unpinned picture and a pin", false, false, true, UnsavedSummary{0, 0, 1, false, ""}},
        {"not kept on disk, a pinned picture", false, true, false, UnsavedSummary{0, 1, 0, false, ""}},
        {"kept on disk, an unpinned picture", true, false, false, UnsavedSummary{0, 1, 0, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("saver-keeps");
        ScratchDir source("saver-keeps-source");
        TestEngine t(dir);
        t.set_first_save_retry(std::chrono::hours(1));
        if (c.keep_all) t.ok("settings.set", R"({"settings":{"keep_all":true}})");
        t.copy_text("pin me");
        ASSERT_TRUE(saver_idle(t));
        const FullDisk disk{dir};
        if (c.pin_a_text) {
            disk.fill();
        } else {
            fill_picture_folder(dir);
        }
        const std::string picture = copy_picture(t, source, 4);
        for (const std::string& id : {c.pin_picture ? picture : "", c.pin_a_text ? text_id("pin me") : ""}) {
            if (!id.empty()) t.ok("history.pin", "{\"id\":\"" + id + "\",\"pinned\":true}");
        }
        ASSERT_TRUE(saver_failed(t, 1));
        std::optional<UnsavedSummary> unsaved = t.engine->stop_changes_and_save(std::chrono::seconds(10));
        if (unsaved) unsaved->error.clear();
        EXPECT_EQ(unsaved, c.expected) << (unsaved ? describe_unsaved(*unsaved).what : "none");
        EXPECT_EQ(t.engine->unsaved().has_value(), c.expected.has_value());
        t.events.take();
        EXPECT_TRUE(t.engine->close(std::chrono::seconds(10)));
        const auto told = events_of_type(t.events.take(), "problem");
        if (c.expected) {
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_TRUE(told[0].second.starts_with("The history couldn't be saved as it closed, so " +
                                                   describe_unsaved(*c.expected).what))
                << told[0].second;
        } else {
            EXPECT_TRUE(told.empty()) << ::testing::PrintToString(told);
        }
        disk.free();
    }
}

TEST(Saver, WhatIsUnsavedInWords) {
    struct Case {
        UnsavedSummary summary;
        std::string what;
        bool plural;
    };
    const Case cases[] = {
        {{}, "what changed since the history was last saved", false},
        {{1, 0, 0, false, ""}, "1 copied text", false},
        {{0, 2, 0, false, ""}, "2 copied pictures", true},
        {{0, 0, 1, true, ""}, "1 change to the history and the mark that keeps a removed item out of the history",
         true},
        {{300, 28, 2, false, ""}, "300 copied texts, 28 copied pictures and 2 changes to the history", true},
        {{0, 0, 0, true, ""}, "the mark that keeps a removed item out of the history", false},
    };
    for (const Case& c : cases) {
        const UnsavedWords words = describe_unsaved(c.summary);
        EXPECT_EQ(words.what, c.what);
        EXPECT_EQ(words.plural, c.plural) << c.what;
    }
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
