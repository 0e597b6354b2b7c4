#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.hpp"
#include "history/files.hpp"
#include "history/store.hpp"
#include "support/files.hpp"
#include "support/history_items.hpp"
#include "support/item_files.hpp"
#include "support/scratch_dir.hpp"
#include "support/unreadable_file.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::text_item;
using testing::UnreadableFile;
using testing::write_file;

class StoreTest : public ::testing::Test {
protected:
    ScratchDir dir{"store"};

    fs::path file(std::string_view name) const { return dir / name; }
    void write_items(std::string_view name, std::vector<Item> items) {
        write_file(file(name), item_file_text(PinnedFile{1, std::move(items)}));
    }
    void write_settings(std::string_view text) { write_file(file("settings.json"), text); }
    HistoryStore open() {
        auto store = open_history(dir.utf8());
        EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error().message);
        return store.ok() ? std::move(store).value() : HistoryStore{};
    }
    Item image_item(std::string id, std::int64_t copied, bool pinned = false, bool with_files = true) {
        Item item;
        item.id = std::move(id);
        item.kind = ItemKind::Image;
        item.width = item.height = 1;
        item.bytes = 3;
        item.copied = item.first_copied = copied;
        item.pinned = pinned;
        if (with_files) {
            write_file(fs::path(path_from_utf8(image_path(dir.utf8(), item.id))), "png");
            write_file(fs::path(path_from_utf8(thumb_path(dir.utf8(), item.id))), "thumb");
        }
        return item;
    }
    static std::vector<std::string> texts(const HistoryStore& store) {
        std::vector<std::string> out;
        for (const Item& item : store.items) out.push_back(item.kind == ItemKind::Text ? item.text : item.id);
        return out;
    }
};

TEST_F(StoreTest, EmptyFolderOpensWithDefaultsAndWritesNothing) {
    const fs::path nested = dir / "a" / "b";
    auto store = open_history(path_to_utf8(nested));
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store->items.empty());
    EXPECT_EQ(store->settings, Settings{});
    EXPECT_EQ(store->data_dir, path_to_utf8(nested));
    EXPECT_TRUE(fs::is_directory(nested / "images"));
    std::vector<fs::path> entries(fs::directory_iterator(nested), fs::directory_iterator{});
    EXPECT_EQ(entries.size(), 1u);  // only "images"
}

TEST_F(StoreTest, ImagesFolderThatCannotBeCreatedFailsTheOpening) {
    write_file(file("images"), "a file in the folder's place");
    auto store = open_history(dir.utf8());
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().code, "io");
    const std::string start = "The history's picture folder " + path_to_utf8(file("images")) + " can't be made: ";
    EXPECT_TRUE(store.error().message.starts_with(start)) << store.error().message;
    // The system's words alone, as in the other messages about the data folder.
    EXPECT_EQ(store.error().message.find("(os error"), std::string::npos) << store.error().message;
}

TEST_F(StoreTest, KeepAllOffDeletesHistoryFileWithoutLoadingIt) {
    write_settings(R"({"keep_all": false})");
    write_items("history.json", {text_item("old", 1)});
    HistoryStore store = open();
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(path_exists(file("history.json")));
}

TEST_F(StoreTest, AHistoryFileWithoutSettingsBesideItIsReadAndKept) {
    // The settings were reset by deleting their file, or a restore brought back the history alone.
    write_items("history.json", {text_item("old", 1)});
    const std::string before = read_file(file("history.json"));
    HistoryStore store = open();
    EXPECT_EQ(texts(store), std::vector<std::string>{"old"});
    EXPECT_TRUE(store.settings.keep_all);
    EXPECT_EQ(read_file(file("history.json")), before);
    EXPECT_TRUE(store.open_notes.empty());
    EXPECT_EQ(store.settings_notes,
              std::vector<std::string>{"settings.json in " + dir.utf8() +
                                       " is missing, and history.json beside it shows the history was kept on disk: "
                                       "it is read, and the history stays on disk until that is turned off in "
                                       "Settings."});
    // A folder of that name shows nothing of the kind.
    fs::remove(file("history.json"));
    fs::create_directories(file("history.json"));
    EXPECT_FALSE(open().settings.keep_all);
}

TEST_F(StoreTest, HistoryFolderInPlaceOfTheFileIsNeverRemoved) {
    fs::create_directories(file("history.json"));
    open();
    EXPECT_TRUE(fs::is_directory(file("history.json")));
}

TEST_F(StoreTest, EachFileKeepsOnlyItsKindOfItemAndPinnedWinsOnSharedIds) {
    write_settings(R"({"keep_all": true})");
    write_items("pinned.json", {text_item("p1", 50, true), text_item("np", 40, false), text_item("both", 30, true),
                                text_item("p1", 10, true)});
    Item shared = text_item("both", 99, false);
    write_items("history.json", {text_item("u1", 45), text_item("pinned-here", 44, true), shared, text_item("u1", 5)});
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"p1", "u1", "both"}));
    EXPECT_TRUE(store.items[2].pinned);
    EXPECT_EQ(store.items[2].copied, 30);
}

TEST_F(StoreTest, EqualTimesKeepFileOrderPinnedFirst) {
    write_settings(R"({"keep_all": true})");
    write_items("pinned.json", {text_item("p-a", 7, true), text_item("p-b", 7, true)});
    write_items("history.json", {text_item("u-a", 7), text_item("newest", 8), text_item("u-b", 7)});
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"newest", "p-a", "p-b", "u-a", "u-b"}));
}

TEST_F(StoreTest, DamagedItemFilesAreKeptAsideReportedAndNeverSavedOver) {
    struct Case {
        std::string damaged, aside;
        std::size_t cut_in;  // the item of the damaged file the cut falls in
        std::vector<std::string> items;  // what the store opens with
        std::string note_start;          // what the user reads before what became of the file
    };
    // Cut short inside an item, as a disk error, a sync tool or a restore leave it: the items before
    // the cut come back, and the new file holds them at once.
    const std::string pinned_text =
        item_file_text(PinnedFile{1, {text_item("pin 1", 4, true), text_item("pin 2", 3, true)}});
    const std::string history_text =
        item_file_text(PinnedFile{1, {text_item("recent 1", 2), text_item("recent 2", 1)}});
    const std::vector<Case> cases = {
        {"history.json", "history.damaged.json", 1, {"pin 1", "pin 2", "recent 1"},
         "The history opened with the 1 recent item that came before the damage: "},
        {"pinned.json", "pinned.damaged.json", 1, {"pin 1", "recent 1", "recent 2"},
         "The history opened with the 1 pinned item that came before the damage: "},
        {"history.json", "history.damaged.json", 0, {"pin 1", "pin 2"},
         "The history opened without its recent items: "},
        {"pinned.json", "pinned.damaged.json", 0, {"recent 1", "recent 2"},
         "The history opened without its pinned items: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged + " cut in item " + std::to_string(c.cut_in));
        ScratchDir data("damaged");
        write_file(data / "settings.json", R"({"keep_all": true})");
        write_file(data / "pinned.json", pinned_text);
        write_file(data / "history.json", history_text);
        const std::string whole = read_file(data / c.damaged);
        std::size_t item_start = whole.find("    {");
        for (std::size_t i = 0; i < c.cut_in; ++i) item_start = whole.find("    {", item_start + 1);
        const std::string cut = whole.substr(0, item_start + 20);
        write_file(data / c.damaged, cut);

        auto store = open_history(data.utf8());
        ASSERT_TRUE(store.ok()) << store.error().message;
        std::vector<std::string> opened;
        for (const Item& item : store->items) opened.push_back(item.text);
        EXPECT_EQ(opened, c.items);
        EXPECT_EQ(read_file(data / c.aside), cut);  // byte for byte
        // The user reads what came back, what happened and what was kept; how the file is damaged
        // goes to the log.
        EXPECT_EQ(store->open_notes, std::vector<std::string>{c.note_start + c.damaged +
                                                              " was damaged and is kept as " + c.aside + " in " +
                                                              data.utf8() + "."});
        ASSERT_EQ(store->open_log.size(), 1u);
        EXPECT_TRUE(store->open_log[0].starts_with(c.damaged + " in " + data.utf8() + " is damaged: EOF while "))
            << store->open_log[0];
        EXPECT_NE(store->open_log[0].find(" at line "), std::string::npos) << store->open_log[0];
        // What came back is saved at once: the next start has it though nothing changed meanwhile.
        if (c.cut_in > 0) {
            auto saved = testing::read_item_file(path_to_utf8(data / c.damaged));
            ASSERT_TRUE(saved.ok() && saved->has_value());
            ASSERT_EQ((*saved)->items.size(), 1u);
            EXPECT_EQ((*saved)->items[0].text, c.damaged == "pinned.json" ? "pin 1" : "recent 1");
        }

        // The next save writes a new file; the one kept aside stays as it was.
        store->items.insert(store->items.begin(), text_item("new", 5));
        ASSERT_TRUE(request_save(*store, true).ok());
        EXPECT_EQ(read_file(data / c.aside), cut);
        EXPECT_TRUE(testing::read_item_file(path_to_utf8(data / c.damaged)).ok());
    }
}

// The history as a user with 60 unpinned items kept on disk (and a limit of 100) has it.
class SettingsLost : public StoreTest {
protected:
    std::string history_text;
    std::string pinned_text;
    void SetUp() override {
        std::vector<Item> unpinned;
        for (int i = 0; i < 60; ++i) unpinned.push_back(text_item("u" + std::to_string(i), 1000 - i));
        history_text = item_file_text(PinnedFile{1, unpinned});
        pinned_text = item_file_text(PinnedFile{1, {text_item("pinned", 5, true)}});
        write_file(file("history.json"), history_text);
        write_file(file("pinned.json"), pinned_text);
    }
    void expect_nothing_dropped(const HistoryStore& store) {
        EXPECT_EQ(store.items.size(), 61u);
        EXPECT_EQ(read_file(file("history.json")), history_text);
        EXPECT_EQ(read_file(file("pinned.json")), pinned_text);
    }
};

TEST_F(SettingsLost, ADamagedSettingsFileIsKeptAsideAndNoItemIsDroppedUntilSettingsAreSaved) {
    const std::string damaged = R"({"max_items": 100, "keep_all": tru)";
    write_settings(damaged);
    HistoryStore store = open();
    EXPECT_EQ(read_file(file("settings.damaged.json")), damaged);
    EXPECT_FALSE(path_exists(file("settings.json")));
    EXPECT_TRUE(store.settings_stand_in);
    EXPECT_EQ(store.settings_file, LeftFile::none);
    EXPECT_EQ(store.settings, stand_in_settings(true));
    expect_nothing_dropped(store);
    // One note of its own: the pause and what ends it first (a balloon may show no more), then what
    // happened and what stands in meanwhile.
    EXPECT_TRUE(store.open_notes.empty());
    ASSERT_EQ(store.settings_notes.size(), 1u);
    const std::string until_resumed = "Nothing is recorded until you choose Resume Recording on the history list. ";
    const std::string stand_ins = "; meanwhile stand-in settings keep all your items and skip passwords.";
    EXPECT_EQ(store.settings_notes[0], until_resumed + "settings.json was damaged and is kept as settings.damaged.json "
                                                       "in " + dir.utf8() + stand_ins);
    EXPECT_TRUE(store.settings.paused);
    ASSERT_EQ(store.open_log.size(), 1u);
    EXPECT_TRUE(store.open_log[0].starts_with("settings.json in " + dir.utf8() + " is damaged: ")) << store.open_log[0];

    // A copy while the stand-ins are in force is kept on disk with the rest.
    store.items.insert(store.items.begin(), text_item("new", 2000));
    ASSERT_TRUE(request_save(store, false).ok());
    auto history = testing::read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 61u);

    // The next start finds only the file kept aside: the stand-ins again, and since nothing is
    // recorded meanwhile, said again.
    HistoryStore again = open();
    EXPECT_TRUE(again.settings_stand_in);
    EXPECT_TRUE(again.settings.paused);
    EXPECT_EQ(again.items.size(), 62u);
    EXPECT_EQ(again.settings_notes, std::vector<std::string>{until_resumed + "settings.json in " + dir.utf8() +
                                                             " is missing since a damaged one was kept aside" +
                                                             stand_ins});

    // Settings saved by the user end the stand-ins, their pause with them (nothing in Settings
    // shows it); what the user chose applies from then on.
    Settings chosen = settings_for_change(again);
    EXPECT_FALSE(chosen.paused);
    chosen.max_items = 20;
    ASSERT_TRUE(apply_settings(again, chosen).ok());
    EXPECT_FALSE(again.settings_stand_in);
    EXPECT_FALSE(again.settings.paused);
    EXPECT_EQ(again.items.size(), 21u);
    HistoryStore after = open();
    EXPECT_FALSE(after.settings_stand_in);
    EXPECT_FALSE(after.settings.paused);
    EXPECT_TRUE(after.open_notes.empty());
    EXPECT_TRUE(after.settings_notes.empty());
    EXPECT_EQ(after.settings.max_items, 20u);
    EXPECT_EQ(read_file(file("settings.damaged.json")), damaged);
}

// A folder in place of settings.json held no settings: the stand-ins keep every item, but the
// history goes on recording, and says why its settings look as they do.
TEST_F(SettingsLost, AFolderInPlaceOfTheSettingsFileIsMovedAsideAndTheHistoryGoesOnRecording) {
    write_file(file("settings.json") / "inner" / "a.txt", "the user's");
    HistoryStore store = open();
    EXPECT_EQ(read_file(file("settings.folder.json") / "inner" / "a.txt"), "the user's");
    EXPECT_FALSE(path_exists(file("settings.json")));
    EXPECT_EQ(store.settings_file, LeftFile::none);
    EXPECT_TRUE(store.settings_stand_in);
    Settings recording = stand_in_settings(true);
    recording.paused = false;
    EXPECT_EQ(store.settings, recording);
    expect_nothing_dropped(store);
    EXPECT_EQ(store.settings_notes,
              std::vector<std::string>{"A folder named settings.json was in the way in " + dir.utf8() +
                                       ": it is kept, with everything in it, as settings.folder.json. Until you choose "
                                       "Keep These Settings in the History section of Settings, stand-in settings "
                                       "keep all your items and skip passwords."});
    EXPECT_TRUE(store.open_log.empty());

    // The next start finds the folder kept aside: the same settings, told once already.
    HistoryStore again = open();
    EXPECT_EQ(again.settings, recording);
    EXPECT_TRUE(again.settings_notes.empty());
    expect_nothing_dropped(again);

    Settings chosen = settings_for_change(again);
    chosen.max_items = 20;
    ASSERT_TRUE(apply_settings(again, chosen).ok());
    HistoryStore after = open();
    EXPECT_FALSE(after.settings_stand_in);
    EXPECT_EQ(after.settings.max_items, 20u);
    EXPECT_FALSE(after.settings.paused);
}

TEST_F(SettingsLost, StandInsWithoutAHistoryFileKeepNothingOnDisk) {
    fs::remove(file("history.json"));
    write_settings("{");
    HistoryStore store = open();
    EXPECT_EQ(store.settings, stand_in_settings(false));
    EXPECT_FALSE(store.settings.keep_all);
    EXPECT_EQ(store.settings.max_items, 1000u);
    EXPECT_TRUE(store.settings.skip_concealed);
}

TEST_F(SettingsLost, AnUnreadableSettingsFileIsNeverSavedOverAndReadAgainLater) {
    UnreadableFile unreadable(file("settings.json"));
    ASSERT_TRUE(unreadable.ready());
    HistoryStore store = open();
    EXPECT_EQ(store.settings_file, LeftFile::unread);
    EXPECT_TRUE(store.settings_stand_in);
    expect_nothing_dropped(store);
    ASSERT_EQ(store.settings_notes.size(), 1u);
    EXPECT_TRUE(store.settings_notes[0].starts_with("Nothing is recorded until settings.json can be read. "
                                                    "settings.json in " +
                                                    dir.utf8() + " couldn't be read: "))
        << store.settings_notes[0];
    EXPECT_TRUE(store.settings_notes[0].ends_with("It is left as it is and not saved over; meanwhile stand-in "
                                                  "settings keep all your items and skip passwords."))
        << store.settings_notes[0];
    EXPECT_FALSE(path_exists(file("settings.damaged.json")));
    EXPECT_TRUE(store.settings.paused);

    // A pause asked for meanwhile can't be saved, but stays when the file can be read again.
    Settings change = settings_for_change(store);
    EXPECT_FALSE(change.paused);
    change.paused = true;
    auto applied = apply_settings(store, change);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().message, "settings.json in " + dir.utf8() +
                                           " couldn't be read, so it isn't saved over; the history settings can be "
                                           "changed once another program lets go of it");
    EXPECT_TRUE(path_exists(file("settings.json")));
    EXPECT_TRUE(store.settings.paused);
    EXPECT_TRUE(settings_for_change(store).paused);

    // Still unreadable: nothing changes and nothing more is said.
    UnreadRetry retry = retry_unread_files(store);
    EXPECT_TRUE(retry.notes.empty());
    EXPECT_TRUE(retry.settings_notes.empty());
    EXPECT_EQ(store.settings_file, LeftFile::unread);

    // Readable again: the user's own settings are in force, and do what they do.
    unreadable.release();
    write_settings(R"({"max_items": 10, "keep_all": true, "theme": "dark"})");
    retry = retry_unread_files(store);
    EXPECT_EQ(retry.settings_notes, std::vector<std::string>{"settings.json in " + dir.utf8() +
                                                             " could be read again; its settings are in force."});
    EXPECT_TRUE(retry.items_changed);
    EXPECT_EQ(store.settings_file, LeftFile::none);
    EXPECT_FALSE(store.settings_stand_in);
    EXPECT_EQ(store.settings.max_items, 10u);
    EXPECT_TRUE(store.settings.paused);
    EXPECT_EQ(store.items.size(), 11u);
    ASSERT_TRUE(apply_settings(store, change).ok());
    EXPECT_TRUE(store.settings.paused);
}

TEST_F(StoreTest, AnUnreadablePinnedFileIsNeverSavedOverAndItsPinsComeBack) {
    write_settings(R"({"keep_all": true})");
    UnreadableFile unreadable(file("pinned.json"));
    ASSERT_TRUE(unreadable.ready());
    write_items("history.json", {text_item("unpinned", 3)});
    HistoryStore store = open();
    EXPECT_EQ(store.pinned_file, LeftFile::unread);
    EXPECT_EQ(texts(store), std::vector<std::string>{"unpinned"});
    ASSERT_EQ(store.open_notes.size(), 1u);
    EXPECT_TRUE(store.open_notes[0].starts_with("pinned.json in " + dir.utf8() + " couldn't be read: "))
        << store.open_notes[0];
    EXPECT_TRUE(store.open_notes[0].ends_with(
        "It is left as it is and not saved over; its pinned items come back once it can be read"))
        << store.open_notes[0];

    // Meanwhile: a copy of a pinned item the store doesn't know yet.
    store.items.insert(store.items.begin(), text_item("pinned before", 10));
    ASSERT_TRUE(request_save(store, true).ok());
    EXPECT_TRUE(path_exists(file("pinned.json")));

    unreadable.release();
    write_items("pinned.json", {text_item("pinned before", 4, true), text_item("old pin", 2, true)});
    UnreadRetry retry = retry_unread_files(store);
    EXPECT_TRUE(retry.items_changed);
    EXPECT_EQ(retry.notes, std::vector<std::string>{"pinned.json in " + dir.utf8() +
                                                    " could be read again; 2 items are back in the history"});
    EXPECT_EQ(store.pinned_file, LeftFile::none);
    EXPECT_EQ(texts(store), (std::vector<std::string>{"pinned before", "unpinned", "old pin"}));
    EXPECT_TRUE(store.items[0].pinned);
    EXPECT_EQ(store.items[0].pinned_at, 4);
    auto pinned = testing::read_item_file(path_to_utf8(file("pinned.json")));
    ASSERT_TRUE(pinned.ok() && pinned->has_value());
    EXPECT_EQ((*pinned)->items.size(), 2u);
    auto history = testing::read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 1u);
}

TEST_F(StoreTest, UnreadableHistoryFileIsNeverSavedOver) {
    write_settings(R"({"keep_all": true})");
    UnreadableFile unreadable(file("history.json"));
    ASSERT_TRUE(unreadable.ready());
    HistoryStore store = open();
    EXPECT_EQ(store.history_file, LeftFile::unread);
    ASSERT_EQ(store.open_notes.size(), 1u);
    EXPECT_TRUE(store.open_notes[0].starts_with("history.json in " + dir.utf8() + " couldn't be read: "))
        << store.open_notes[0];
    store.items = {text_item("u", 2), text_item("p", 1, true)};
    ASSERT_TRUE(request_save(store, true).ok());
    EXPECT_TRUE(path_exists(file("history.json")));
    EXPECT_TRUE(path_exists(file("pinned.json")));
    Settings off = store.settings;
    off.keep_all = false;
    ASSERT_TRUE(apply_settings(store, off).ok());
    EXPECT_TRUE(path_exists(file("history.json")));
}

// A folder where a file of the history belongs is no file another program holds for a moment: it is
// moved aside with everything in it, said so, and the history goes on saving as before.
TEST_F(StoreTest, AFolderInPlaceOfAnItemFileIsMovedAsideAndTheHistorySavedAsBefore) {
    for (const std::string name : {"pinned.json", "history.json"}) {
        SCOPED_TRACE(name);
        const bool pins = name == "pinned.json";
        const std::string other = pins ? "history.json" : "pinned.json";
        const std::string aside = pins ? "pinned.folder.json" : "history.folder.json";
        ScratchDir data("folder");
        write_file(data / "settings.json", R"({"keep_all": true})");
        write_file(data / other, item_file_text(PinnedFile{1, {text_item("kept", 1, !pins)}}));
        write_file(data / name / "notes.txt", "the user's");
        auto store = open_history(data.utf8());
        ASSERT_TRUE(store.ok()) << store.error().message;
        EXPECT_EQ(read_file(data / aside / "notes.txt"), "the user's");
        EXPECT_FALSE(path_exists(data / name));
        EXPECT_EQ(pins ? store->pinned_file : store->history_file, LeftFile::none);
        EXPECT_EQ(store->open_notes,
                  std::vector<std::string>{"A folder named " + name + " was in the way in " + data.utf8() +
                                           ": it is kept, with everything in it, as " + aside +
                                           ", and the history saves its " + (pins ? "pinned" : "recent") +
                                           " items as before."});
        EXPECT_EQ(texts(*store), std::vector<std::string>{"kept"});

        store->items.insert(store->items.begin(), text_item("new", 5, pins));
        ASSERT_TRUE(request_save(*store, true).ok());
        auto saved = testing::read_item_file(path_to_utf8(data / name));
        ASSERT_TRUE(saved.ok() && saved->has_value()) << (saved.ok() ? "" : saved.error().message);
        ASSERT_EQ((*saved)->items.size(), 1u);
        EXPECT_EQ((*saved)->items[0].text, "new");
        auto again = open_history(data.utf8());
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(again->open_notes.empty());
        EXPECT_EQ(again->items.size(), 2u);
    }
}

TEST_F(StoreTest, AFolderThatCantBeMovedAsideIsNeverSavedOverAndMovedOnceItCan) {
    write_settings(R"({"keep_all": true})");
    write_file(file("pinned.json") / "x", "the user's");
    // Every name it could be kept under is taken.
    write_file(file("pinned.folder.json"), "");
    for (int n = 2; n <= 100; ++n) write_file(file("pinned.folder-" + std::to_string(n) + ".json"), "");
    write_items("history.json", {text_item("recent", 2)});
    HistoryStore store = open();
    EXPECT_EQ(store.pinned_file, LeftFile::folder);
    EXPECT_EQ(texts(store), std::vector<std::string>{"recent"});
    ASSERT_EQ(store.open_notes.size(), 1u);
    EXPECT_TRUE(store.open_notes[0].starts_with("A folder named pinned.json is in the way in " + dir.utf8() +
                                                " and couldn't be moved aside ("))
        << store.open_notes[0];
    EXPECT_TRUE(store.open_notes[0].ends_with("); the history saves its pinned items once it is moved away."))
        << store.open_notes[0];
    EXPECT_EQ(left_file_error("pinned.json", dir.utf8(), LeftFile::folder, "items can be pinned").message,
              "A folder named pinned.json is in the way in " + dir.utf8() +
                  "; items can be pinned once it is moved away");

    // Meanwhile the rest is saved, and the folder stays as it is.
    store.items.insert(store.items.begin(), text_item("pin", 5, true));
    ASSERT_TRUE(request_save(store, true).ok());
    EXPECT_EQ(read_file(file("pinned.json") / "x"), "the user's");
    UnreadRetry retry = retry_unread_files(store);
    EXPECT_TRUE(retry.notes.empty());

    // A name is free again: the folder goes aside and the pins are saved.
    fs::remove(file("pinned.folder.json"));
    retry = retry_unread_files(store);
    EXPECT_EQ(retry.notes, std::vector<std::string>{"A folder named pinned.json was in the way in " + dir.utf8() +
                                                    ": it is kept, with everything in it, as pinned.folder.json, and "
                                                    "the history saves its pinned items as before."});
    EXPECT_EQ(store.pinned_file, LeftFile::none);
    EXPECT_EQ(read_file(file("pinned.folder.json") / "x"), "the user's");
    auto pinned = testing::read_item_file(path_to_utf8(file("pinned.json")));
    ASSERT_TRUE(pinned.ok() && pinned->has_value());
    ASSERT_EQ((*pinned)->items.size(), 1u);
    EXPECT_EQ((*pinned)->items[0].text, "pin");
}

// A folder made where a file belongs while the program runs: the failed save names it, and
// set_aside_folders_in_the_way moves it so that the next save writes the file again.
TEST_F(StoreTest, FoldersMadeWhileTheProgramRunsAreNamedByTheFailedSaveAndMovedAside) {
    write_settings(R"({"max_items": 40, "keep_all": true})");
    HistoryStore store = open();
    store.items = {text_item("recent", 2), text_item("pin", 1, true)};
    ASSERT_TRUE(request_save(store, true).ok());
    for (const char* name : {"pinned.json", "history.json", "settings.json"}) {
        fs::remove(file(name));
        write_file(file(name) / "inside.txt", name);
    }
    auto failed = request_save(store, false);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message,
              "Couldn't write the history files in " + dir.utf8() + ": a folder named history.json is in the way.");

    const std::string moved = " was in the way in " + dir.utf8() + ": it is kept, with everything in it, as ";
    EXPECT_EQ(set_aside_folders_in_the_way(store),
              (std::vector<std::string>{
                  "A folder named pinned.json" + moved + "pinned.folder.json, and the history saves its pinned items "
                                                         "as before.",
                  "A folder named history.json" + moved + "history.folder.json, and the history saves its recent "
                                                          "items as before.",
                  "A folder named settings.json" + moved + "settings.folder.json."}));
    for (const char* name : {"pinned", "history", "settings"})
        EXPECT_EQ(read_file(file(std::string(name) + ".folder.json") / "inside.txt"), std::string(name) + ".json");
    // The settings in force are written again at once; both item files at the next save, though
    // no pin changed.
    auto settings = parse_settings_text(read_file(file("settings.json")));
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, store.settings);
    ASSERT_TRUE(request_save(store, false).ok());
    for (const char* name : {"pinned.json", "history.json"}) {
        auto saved = testing::read_item_file(path_to_utf8(file(name)));
        ASSERT_TRUE(saved.ok() && saved->has_value()) << name;
        EXPECT_EQ((*saved)->items.size(), 1u) << name;
    }
    EXPECT_TRUE(set_aside_folders_in_the_way(store).empty());
}

TEST_F(StoreTest, AHistoryFileReadableAgainIsTakenInAndSaved) {
    struct Case {
        const char* what;
        std::function<void(HistoryStore&)> meanwhile;
        std::vector<std::string> items;  // after the retry
        std::vector<std::string> on_disk;  // history.json after the retry; empty: deleted
        std::string note;
    };
    const std::vector<Case> cases = {
        {"copies meanwhile", [](HistoryStore&) {}, {"new", "old 1", "old 2"}, {"new", "old 1", "old 2"},
         " could be read again; 2 items are back in the history"},
        {"cleared meanwhile",
         [](HistoryStore& store) {
             store.items.clear();
             store.unpinned_cleared_while_unread = true;
             store.items.push_back(text_item("after clear", 11));
         },
         {"after clear"}, {"after clear"},
         " could be read again; its items were not brought back, since the history was cleared meanwhile"},
        {"kept off disk meanwhile", [](HistoryStore& store) { store.settings.keep_all = false; }, {"new"}, {},
         " could be read again and was deleted, since the history is no longer kept on disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir data("history-again");
        write_file(data / "settings.json", R"({"keep_all": true})");
        UnreadableFile unreadable(data / "history.json");
        ASSERT_TRUE(unreadable.ready());
        auto opened = open_history(data.utf8());
        ASSERT_TRUE(opened.ok());
        HistoryStore store = std::move(opened).value();
        store.items.insert(store.items.begin(), text_item("new", 10));
        c.meanwhile(store);
        ASSERT_TRUE(request_save(store, false).ok());

        unreadable.release();
        write_file(data / "history.json", item_file_text(PinnedFile{1, {text_item("old 1", 5), text_item("old 2", 4)}}));
        UnreadRetry retry = retry_unread_files(store);
        EXPECT_EQ(retry.notes, std::vector<std::string>{"history.json in " + data.utf8() + c.note});
        EXPECT_EQ(store.history_file, LeftFile::none);
        EXPECT_EQ(texts(store), c.items);
        if (c.on_disk.empty()) {
            EXPECT_FALSE(path_exists(data / "history.json"));
            continue;
        }
        auto history = testing::read_item_file(path_to_utf8(data / "history.json"));
        ASSERT_TRUE(history.ok() && history->has_value());
        std::vector<std::string> on_disk;
        for (const Item& item : (*history)->items) on_disk.push_back(item.text);
        EXPECT_EQ(on_disk, c.on_disk);
    }
}

TEST_F(StoreTest, PicturesStayWhileAnItemFileIsPassedOverOrKeptAside) {
    write_settings(R"({"keep_all": true})");
    Item picture = image_item("cccccccccccccccc", 1);
    write_file(file("history.json"), R"({"version": 1, "items": [{"id": "cccccccccccccccc", "kind": "image", broken)");
    write_file(file("images") / "cccccccccccccccc.tmp-7", "x");
    open();
    EXPECT_TRUE(path_exists(file("history.damaged.json")));
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), picture.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), picture.id))));
    EXPECT_FALSE(path_exists(file("images") / "cccccccccccccccc.tmp-7"));  // never a whole file
    open();  // the file kept aside still names the picture
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), picture.id))));
    fs::remove(file("history.damaged.json"));
    open();
    EXPECT_FALSE(path_exists(path_from_utf8(image_path(dir.utf8(), picture.id))));
    // A file that can't be read at all may name any picture: none goes.
    Item unknown = image_item("dddddddddddddddd", 2);
    UnreadableFile unreadable(file("history.json"));
    ASSERT_TRUE(unreadable.ready());
    EXPECT_EQ(open().history_file, LeftFile::unread);
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), unknown.id))));
}

TEST_F(StoreTest, AFileCutShortBeforeItsPicturesLosesNoneAndTheyComeBackAsItems) {
    struct Case {
        std::string file;
        bool pinned;
    };
    for (const Case& c : {Case{"pinned.json", true}, Case{"history.json", false}}) {
        SCOPED_TRACE(c.file);
        ScratchDir data("cut");
        write_file(data / "settings.json", R"({"keep_all": true})");
        std::vector<Item> items;
        for (unsigned char seed = 0; seed < 4; ++seed) {
            const std::string png = testing::make_png(3 + seed, 2, seed);
            Item item;
            item.id = content_id(ItemKind::Image, png);
            item.kind = ItemKind::Image;
            item.width = 3 + seed;
            item.height = 2;
            item.bytes = png.size();
            item.copied = item.first_copied = 100 - seed;
            item.pinned = c.pinned;
            item.pinned_at = c.pinned ? 1 : 0;
            write_file(fs::path(path_from_utf8(image_path(data.utf8(), item.id))), png);
            write_file(fs::path(path_from_utf8(thumb_path(data.utf8(), item.id))), "thumb");
            items.push_back(item);
        }
        // A file of the history's own name that isn't the picture it names stays where it is.
        const std::string not_ours = "eeeeeeeeeeeeeeee.png";
        write_file(data / "images" / not_ours, "not a picture");
        const std::string whole = item_file_text(PinnedFile{1, items});
        // Cut short inside the second item: the first comes back whole from the file.
        write_file(data / c.file, whole.substr(0, whole.find(items[1].id) + 4));

        auto store = open_history(data.utf8());
        ASSERT_TRUE(store.ok()) << store.error().message;
        for (const Item& item : items) {
            EXPECT_TRUE(path_exists(path_from_utf8(image_path(data.utf8(), item.id)))) << item.id;
            EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(data.utf8(), item.id)))) << item.id;
        }
        EXPECT_TRUE(path_exists(data / "images" / not_ours));
        ASSERT_EQ(store->items.size(), 4u);
        for (const Item& item : items) {
            const auto back = std::find_if(store->items.begin(), store->items.end(),
                                           [&](const Item& held) { return held.id == item.id; });
            ASSERT_NE(back, store->items.end()) << item.id;
            EXPECT_EQ(back->kind, ItemKind::Image);
            EXPECT_EQ(back->pinned, c.pinned);
            EXPECT_EQ(back->width, item.width);
            EXPECT_EQ(back->height, 2u);
            EXPECT_EQ(back->bytes, item.bytes);
        }
        const std::string images = images_dir_path(data.utf8());
        ASSERT_EQ(store->open_notes.size(), 3u);
        EXPECT_EQ(store->open_notes[1], "3 pictures in " + images + " that the damaged file no longer named came back "
                                        "as items" + (c.pinned ? ", pinned: unpin what wasn't pinned" : ""));
        EXPECT_EQ(store->open_notes[2], "1 file in " + images + " that the damaged file may have named couldn't be "
                                        "read as pictures and is kept there");
        // The new file names them all: the next start keeps them.
        auto again = open_history(data.utf8());
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->items.size(), 4u);
        for (const Item& item : items) EXPECT_TRUE(path_exists(path_from_utf8(image_path(data.utf8(), item.id))));
    }
}

TEST_F(StoreTest, MaxItemsClampedInMemoryOnly) {
    for (const auto& [text, expected] : {std::pair<std::string, std::uint64_t>{R"({"max_items": 3})", 5},
                                         {R"({"max_items": 5000})", 1000},
                                         {R"({"max_items": 0})", 5},
                                         {R"({"max_items": 777})", 777}}) {
        write_settings(text);
        HistoryStore store = open();
        EXPECT_EQ(store.settings.max_items, expected) << text;
        EXPECT_EQ(read_file(file("settings.json")), text);
    }
}

TEST_F(StoreTest, AMissingPictureDropsAnUnpinnedItemButNeverAPin) {
    write_settings(R"({"keep_all": true})");
    Item kept = image_item("aaaaaaaaaaaaaaaa", 3, true);
    Item lost_pin = image_item("bbbbbbbbbbbbbbbb", 2, true);
    Item lost = image_item("cccccccccccccccc", 4);
    fs::remove(path_from_utf8(image_path(dir.utf8(), lost_pin.id)));
    fs::remove(path_from_utf8(image_path(dir.utf8(), lost.id)));
    write_items("pinned.json", {kept, lost_pin, text_item("t", 1, true)});
    write_items("history.json", {lost, text_item("u", 5)});
    const std::string pinned_text = read_file(file("pinned.json"));
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"u", "aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", "t"}));
    EXPECT_TRUE(store.items[2].pinned);
    EXPECT_EQ(read_file(file("pinned.json")), pinned_text);
    EXPECT_EQ(read_file(file("history.json")), item_file_text(PinnedFile{1, {store.items[0]}}));
    EXPECT_FALSE(path_exists(path_from_utf8(thumb_path(dir.utf8(), lost.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), lost_pin.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), kept.id))));
    EXPECT_EQ(store.open_notes,
              std::vector<std::string>{"The picture file of 1 pinned item is missing from " +
                                       images_dir_path(dir.utf8()) +
                                       ". It stays pinned: unpin or delete it if the picture is gone for good, or copy "
                                       "the picture again to bring the file back"});
}

TEST_F(StoreTest, IdsThatAreNotPlainFileNamesCountAsMissingPictures) {
    // A picture that exists outside "images" must not be reachable through a crafted id.
    write_file(file("secret.png"), "png");
    write_file(file("images") / "sub" / "x.png", "png");
    Item escape = image_item("../secret", 5, true, false);
    Item nested = image_item("sub/x", 4, true, false);
    Item empty = image_item("", 3, true, false);
    write_items("pinned.json", {escape, nested, empty, text_item("t", 1, true)});
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"t"}));
    EXPECT_EQ(store.open_notes, std::vector<std::string>{"3 pinned items of pinned.json in " + dir.utf8() +
                                                         " named no usable picture file and were left out"});
    EXPECT_TRUE(path_exists(file("secret.png")));
    EXPECT_TRUE(path_exists(file("images") / "sub" / "x.png"));
    // Deleting such an item by hand never touches the outside file either.
    remove_item_files(store, escape);
    EXPECT_TRUE(path_exists(file("secret.png")));
}

TEST_F(StoreTest, ImagesFolderLosesOnlyTheHistorysOwnFilesThatNoItemNeeds) {
    Item picture = image_item("cccccccccccccccc", 1, true);
    write_items("pinned.json", {picture, text_item("t", 2, true)});
    const std::string text_id = content_id(ItemKind::Text, "t");
    // The history's own names: pictures and thumbnails of no item, and unfinished saves.
    const std::vector<std::string> go = {"dddddddddddddddd.png",          "dddddddddddddddd.thumb.png",
                                         text_id + ".png",                "cccccccccccccccc.tmp-1",
                                         "cccccccccccccccc.thumb.tmp-22", "0123456789abcdef.tmp-40000"};
    // Every other name may be the user's: the data folder can be one that holds an "images" of theirs.
    const std::vector<std::string> stay = {
        "notes.txt",           "noext",           "holiday.png",          "IMG_0001.png",
        "ABCDEFABCDEFABCD.png", "cccccccccccccccc", "cccccccccccccccc.old.png", "0123456789abcdef.png.bak",
        "0123456789abcde.png", "0123456789abcdef0.png", "eeeeeeeeeeeeeeee.tmp-", "eeeeeeeeeeeeeeee.tmp-12x",
        "report.tmp-2023",     "eeeeeeeeeeeeeeee.thumb.jpg", "eeeeeeeeeeeeeeee.thumbs.png", "ggggggggggggggggg.png"};
    for (const std::string& name : go) write_file(file("images") / name, "x");
    for (const std::string& name : stay) write_file(file("images") / name, "x");
    fs::create_directories(file("images") / "empty-folder");
    fs::create_directories(file("images") / "ffffffffffffffff.png" / "inner");
    HistoryStore store = open();
    for (const std::string& name : go) EXPECT_FALSE(path_exists(file("images") / name)) << name;
    for (const std::string& name : stay) EXPECT_TRUE(path_exists(file("images") / name)) << name;
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), picture.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), picture.id))));
    EXPECT_TRUE(fs::is_directory(file("images") / "empty-folder"));
    EXPECT_TRUE(fs::is_directory(file("images") / "ffffffffffffffff.png" / "inner"));
    EXPECT_EQ(store.open_notes, (std::vector<std::string>{"3 temporary files of saves that never finished (the program "
                                                          "was ended while saving) were removed"}));
}

TEST_F(StoreTest, PicturesNamedByAFileKeptAsideStayAndTheOthersGo) {
    write_settings(R"({"keep_all": true})");
    Item named = image_item("aaaaaaaaaaaaaaaa", 1);
    Item named_upper = image_item("bbbbbbbbbbbbbbbb", 2);
    Item unnamed = image_item("cccccccccccccccc", 3);
    // What a damaged file still holds is found without reading it as JSON: an id cut off at the
    // damage, or in another letter case, still keeps its picture.
    write_file(file("history.damaged.json"), "{\"items\": [{\"id\": \"aaaaaaaaaaaaaaaa\", \"kind\": \"image\"}, "
                                             "{\"id\": \"BBBBBBBBBBBBBBBB");
    write_file(file("pinned.damaged-2.json"), std::string("\0\xff junk", 7));
    write_items("history.json", {text_item("kept", 5)});
    open();
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), named.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), named.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), named_upper.id))));
    EXPECT_FALSE(path_exists(path_from_utf8(image_path(dir.utf8(), unnamed.id))));
    EXPECT_FALSE(path_exists(path_from_utf8(thumb_path(dir.utf8(), unnamed.id))));

    // A damaged file that can't be moved aside (every name for it is taken) is read where it lies.
    write_file(file("history.damaged.json"), "");
    fs::remove(file("pinned.damaged-2.json"));
    for (int n = 2; n <= 100; ++n) write_file(file("history.damaged-" + std::to_string(n) + ".json"), "");
    Item in_place = image_item("dddddddddddddddd", 4);
    write_file(file("history.json"), "[1, \"dddddddddddddddd\"");
    HistoryStore store = open();
    EXPECT_EQ(store.history_file, LeftFile::damaged);
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), in_place.id))));
    // A start that finds a file damaged deletes no picture at all: what it no longer names may be
    // its items' after the damage.
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), named.id))));
}

TEST_F(StoreTest, UnfinishedSavesOfTheHistoryFilesAreRemovedAndNothingElse) {
    const std::vector<std::string> ours = {"pinned.tmp-123", "history.tmp-9", "settings.tmp-40000", "mark.tmp-8"};
    const std::vector<std::string> others = {"windows-settings.json.tmp-5", "pinned.tmp-", "pinned.tmp-1x",
                                             "notes.tmp-3",  "pinned.tmp-12.bak",           "xpinned.tmp-1",
                                             "mark.key.tmp-4"};
    for (const auto& name : ours) write_file(file(name), "partial");
    for (const auto& name : others) write_file(file(name), "keep");
    fs::create_directories(file("history.tmp-77"));
    HistoryStore store = open();
    for (const auto& name : ours) EXPECT_FALSE(path_exists(file(name))) << name;
    for (const auto& name : others) EXPECT_TRUE(path_exists(file(name))) << name;
    EXPECT_TRUE(fs::is_directory(file("history.tmp-77")));
    ASSERT_EQ(store.open_notes.size(), 1u);
    EXPECT_TRUE(store.open_notes[0].starts_with("4 temporary files")) << store.open_notes[0];
}

TEST_F(StoreTest, ImagesFolderThatIsALinkIsRefusedAndItsTargetUntouched) {
    ScratchDir other("other");
    write_file(other / "precious.png", "x");
    std::error_code ec;
    fs::create_directory_symlink(other.path(), file("images"), ec);
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    auto store = open_history(dir.utf8());
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().code, "io");
    EXPECT_TRUE(store.error().message.starts_with("The history's picture folder ")) << store.error().message;
    EXPECT_TRUE(store.error().message.ends_with(" is a link to another place; the history keeps its pictures only in "
                                                "a plain folder"))
        << store.error().message;
    EXPECT_TRUE(path_exists(other / "precious.png"));
}

TEST_F(StoreTest, LinksInsideImagesAreNeitherFollowedNorDeleted) {
    ScratchDir other("outside");
    write_file(other / "precious.txt", "x");
    fs::create_directories(file("images"));
    std::error_code ec;
    fs::create_symlink(other / "precious.txt", file("images") / "stray.png", ec);
    if (ec) GTEST_SKIP() << "no file links here: " << ec.message();
    fs::create_directory_symlink(other.path(), file("images") / "folder-link", ec);
    open();
    EXPECT_EQ(read_file(other / "precious.txt"), "x");
    EXPECT_TRUE(fs::is_symlink(file("images") / "stray.png"));
    // Deleting an item whose picture name is a link leaves what the link leads to.
    HistoryStore store = open();
    Item linked = image_item("stray", 1, false, false);
    remove_item_files(store, linked);
    EXPECT_EQ(read_file(other / "precious.txt"), "x");
}

TEST_F(StoreTest, OpeningPrunesUnpinnedBeyondMaxItemsWithTheirFiles) {
    write_settings(R"({"max_items": 5, "keep_all": true})");
    std::vector<Item> pinned, unpinned;
    for (int i = 0; i < 3; ++i) pinned.push_back(text_item("p" + std::to_string(i), 100 - i * 10, true));
    for (int i = 0; i < 7; ++i) unpinned.push_back(image_item(std::string(15, 'e') + std::to_string(i), 95 - i * 10));
    write_items("pinned.json", pinned);
    write_items("history.json", unpinned);
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"p0", unpinned[0].id, "p1", unpinned[1].id, "p2",
                                                      unpinned[2].id, unpinned[3].id, unpinned[4].id}));
    for (int i = 5; i < 7; ++i) {
        EXPECT_FALSE(path_exists(path_from_utf8(image_path(dir.utf8(), unpinned[i].id))));
        EXPECT_FALSE(path_exists(path_from_utf8(thumb_path(dir.utf8(), unpinned[i].id))));
    }
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), unpinned[4].id))));
}

TEST_F(StoreTest, SaveWritesPinnedOnlyWhenAskedAndHistoryOnlyWithKeepAll) {
    HistoryStore store = open();
    store.items = {text_item("u", 2), text_item("p", 1, true)};
    ASSERT_TRUE(request_save(store, false).ok());
    EXPECT_FALSE(path_exists(file("pinned.json")));
    EXPECT_FALSE(path_exists(file("history.json")));
    ASSERT_TRUE(request_save(store, true).ok());
    EXPECT_EQ(read_file(file("pinned.json")), item_file_text(PinnedFile{1, {store.items[1]}}));
    EXPECT_FALSE(path_exists(file("history.json")));
    store.settings.keep_all = true;
    ASSERT_TRUE(request_save(store, false).ok());
    EXPECT_EQ(read_file(file("history.json")), item_file_text(PinnedFile{1, {store.items[0]}}));
}

TEST_F(StoreTest, FailedPinnedWriteStopsTheSave) {
    HistoryStore store = open();
    store.settings.keep_all = true;
    store.items = {text_item("u", 2), text_item("p", 1, true)};
    fs::create_directories(file("pinned.json") / "x");
    auto saved = request_save(store, true);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, "io");
    EXPECT_FALSE(path_exists(file("history.json")));
}

TEST_F(StoreTest, ApplySettingsClampsWritesPrunesAndHandlesKeepAll) {
    HistoryStore store = open();
    for (int i = 0; i < 12; ++i) store.items.push_back(text_item("u" + std::to_string(i), 100 - i));
    store.items.push_back(text_item("pinned", 1, true));

    Settings s = store.settings;
    s.max_items = 2;
    s.extra.emplace("zz", json::Value(1));
    ASSERT_TRUE(apply_settings(store, s).ok());
    EXPECT_EQ(s.max_items, 5u);  // the caller sees the applied value
    EXPECT_EQ(store.settings.max_items, 5u);
    EXPECT_EQ(store.items.size(), 6u);
    EXPECT_EQ(read_file(file("settings.json")),
              "{\n  \"max_items\": 5,\n  \"skip_concealed\": false,\n  \"paused\": false,\n  \"keep_all\": false,\n"
              "  \"zz\": 1\n}");
    EXPECT_FALSE(path_exists(file("history.json")));

    s.keep_all = true;
    ASSERT_TRUE(apply_settings(store, s).ok());
    auto history = testing::read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 5u);

    s.keep_all = false;
    ASSERT_TRUE(apply_settings(store, s).ok());
    EXPECT_FALSE(path_exists(file("history.json")));
}

TEST_F(StoreTest, ApplySettingsFailureKeepsOldSettingsButAPauseAppliesAtOnce) {
    HistoryStore store = open();
    fs::create_directories(file("settings.json") / "x");
    Settings s;
    s.max_items = 7;
    auto applied = apply_settings(store, s);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().code, "io");
    EXPECT_EQ(store.settings, Settings{});
    // Recording stops when asked to, even though the choice can't be saved.
    s.paused = true;
    ASSERT_FALSE(apply_settings(store, s).ok());
    EXPECT_TRUE(store.settings.paused);
    EXPECT_EQ(store.settings.max_items, Settings{}.max_items);
    // Resuming is only what the file says: it waits until it can be saved.
    s.paused = false;
    ASSERT_FALSE(apply_settings(store, s).ok());
    EXPECT_TRUE(store.settings.paused);
    fs::remove_all(file("settings.json"));
    ASSERT_TRUE(apply_settings(store, s).ok());
    EXPECT_FALSE(store.settings.paused);
}

TEST_F(StoreTest, PruneCountsOnlyUnpinnedAndKeepsOrder) {
    HistoryStore store = open();
    store.settings.max_items = 5;
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        const bool pinned = i % 3 == 0;  // 0, 3, 6, 9 pinned
        std::string id = std::string(15, 'f') + std::to_string(i);
        store.items.push_back(image_item(id, 100 - i, pinned));
        if (i != 8) expected.push_back(id);  // unpinned 1, 2, 4, 5, 7 are the five kept
    }
    prune_history(store);
    EXPECT_EQ(texts(store), expected);
    EXPECT_FALSE(path_exists(path_from_utf8(image_path(dir.utf8(), std::string(15, 'f') + "8"))));
    EXPECT_TRUE(path_exists(path_from_utf8(image_path(dir.utf8(), std::string(15, 'f') + "9"))));
}

TEST_F(StoreTest, RestartKeepsPinnedAlwaysAndUnpinnedOnlyWithKeepAll) {
    {
        HistoryStore store = open();
        Settings s;
        s.keep_all = true;
        ASSERT_TRUE(apply_settings(store, s).ok());
        store.items = {text_item("u", 3), text_item("p", 2, true)};
        ASSERT_TRUE(request_save(store, true).ok());
    }
    {
        HistoryStore store = open();
        EXPECT_EQ(texts(store), (std::vector<std::string>{"u", "p"}));
        Settings s = store.settings;
        s.keep_all = false;
        ASSERT_TRUE(apply_settings(store, s).ok());
    }
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"p"}));
    EXPECT_FALSE(store.settings.keep_all);
}

TEST(StoreNonAscii, DataFolderWithNonAsciiName) {
    ScratchDir dir("Données-история-日本");
    const fs::path data = dir / "Zwischenablage ü";
    {
        auto store = open_history(path_to_utf8(data));
        ASSERT_TRUE(store.ok()) << store.error().message;
        store->items = {text_item("ü", 1, true)};
        ASSERT_TRUE(request_save(*store, true).ok());
    }
    EXPECT_TRUE(path_exists(data / "pinned.json"));
    EXPECT_TRUE(path_exists(data / "images"));
    auto store = open_history(path_to_utf8(data));
    ASSERT_TRUE(store.ok());
    ASSERT_EQ(store->items.size(), 1u);
    EXPECT_EQ(store->items[0].text, "ü");
}

}  // namespace
}  // namespace tavrin
