#include <gtest/gtest.h>

#include "history/files.hpp"
#include "history/store.hpp"
#include "history_test_support.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::path_exists;
using testing::read_text;
using testing::ScratchDir;
using testing::text_item;
using testing::write_text;

class StoreTest : public ::testing::Test {
protected:
    ScratchDir dir{"store"};

    fs::path file(std::string_view name) const { return dir / name; }
    void write_items(std::string_view name, std::vector<Item> items) {
        write_text(file(name), item_file_text(PinnedFile{1, std::move(items)}));
    }
    void write_settings(std::string_view text) { write_text(file("settings.json"), text); }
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
            write_text(fs::path(path_from_utf8(image_path(dir.utf8(), item.id))), "png");
            write_text(fs::path(path_from_utf8(thumb_path(dir.utf8(), item.id))), "thumb");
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
    write_text(file("images"), "a file in the folder's place");
    auto store = open_history(dir.utf8());
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().code, "io");
    EXPECT_TRUE(store.error().message.starts_with("Couldn't read or write the history files: "));
}

TEST_F(StoreTest, KeepAllOffDeletesHistoryFileWithoutLoadingIt) {
    write_items("history.json", {text_item("old", 1)});
    HistoryStore store = open();
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(path_exists(file("history.json")));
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

TEST_F(StoreTest, BrokenHistoryFileIsPassedOverAndRewrittenAtTheNextSave) {
    write_settings(R"({"keep_all": true})");
    write_items("pinned.json", {text_item("pinned", 1, true)});
    write_text(file("history.json"), "{ broken");
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"pinned"}));
    EXPECT_EQ(read_text(file("history.json")), "{ broken");
    store.items.insert(store.items.begin(), text_item("new", 2));
    ASSERT_TRUE(save_history(store, false).ok());
    EXPECT_EQ(read_text(file("history.json")), item_file_text(PinnedFile{1, {store.items[0]}}));
}

TEST_F(StoreTest, DamagedFilesFailTheOpeningWithTheirName) {
    write_text(file("pinned.json"), "{\"version\": 1,\n\"items\": [}");
    auto pinned = open_history(dir.utf8());
    ASSERT_FALSE(pinned.ok());
    EXPECT_EQ(pinned.error().code, "io");
    EXPECT_TRUE(pinned.error().message.starts_with("pinned.json is damaged: ")) << pinned.error().message;
    EXPECT_TRUE(pinned.error().message.ends_with(" at line 2 column 11")) << pinned.error().message;

    fs::remove(file("pinned.json"));
    write_settings("{\"max_items\": true}");
    auto settings = open_history(dir.utf8());
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(settings.error(), engine_error("io", "settings.json is damaged: invalid type: boolean `true`, "
                                                   "expected usize at line 1 column 15"));

    fs::remove(file("settings.json"));
    fs::create_directories(file("settings.json"));
    auto unreadable = open_history(dir.utf8());
    ASSERT_FALSE(unreadable.ok());
    EXPECT_TRUE(unreadable.error().message.starts_with("Couldn't read or write the history files: "));
}

TEST_F(StoreTest, MaxItemsClampedInMemoryOnly) {
    for (const auto& [text, expected] : {std::pair<std::string, std::uint64_t>{R"({"max_items": 3})", 5},
                                         {R"({"max_items": 5000})", 1000},
                                         {R"({"max_items": 0})", 5},
                                         {R"({"max_items": 777})", 777}}) {
        write_settings(text);
        HistoryStore store = open();
        EXPECT_EQ(store.settings.max_items, expected) << text;
        EXPECT_EQ(read_text(file("settings.json")), text);
    }
}

TEST_F(StoreTest, MissingPictureDropsItemRewritesPinnedFileAndDeletesThumbnail) {
    Item kept = image_item("aaaaaaaaaaaaaaaa", 3, true);
    Item lost = image_item("bbbbbbbbbbbbbbbb", 2, true);
    fs::remove(path_from_utf8(image_path(dir.utf8(), lost.id)));
    write_items("pinned.json", {kept, lost, text_item("t", 1, true)});
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "t"}));
    EXPECT_EQ(read_text(file("pinned.json")), item_file_text(PinnedFile{1, store.items}));
    EXPECT_FALSE(path_exists(path_from_utf8(thumb_path(dir.utf8(), lost.id))));
    EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(dir.utf8(), kept.id))));
}

TEST_F(StoreTest, IdsThatAreNotPlainFileNamesCountAsMissingPictures) {
    // A picture that exists outside "images" must not be reachable through a crafted id.
    write_text(file("secret.png"), "png");
    write_text(file("images") / "sub" / "x.png", "png");
    Item escape = image_item("../secret", 5, true, false);
    Item nested = image_item("sub/x", 4, true, false);
    Item empty = image_item("", 3, true, false);
    write_items("pinned.json", {escape, nested, empty, text_item("t", 1, true)});
    HistoryStore store = open();
    EXPECT_EQ(texts(store), (std::vector<std::string>{"t"}));
    EXPECT_TRUE(path_exists(file("secret.png")));
    EXPECT_TRUE(path_exists(file("images") / "sub" / "x.png"));
    // Deleting such an item by hand never touches the outside file either.
    remove_item_files(store, escape);
    EXPECT_TRUE(path_exists(file("secret.png")));
}

TEST_F(StoreTest, ImagesFolderIsCleanedButFoldersStay) {
    Item picture = image_item("cccccccccccccccc", 1, true);
    write_items("pinned.json", {picture});
    write_text(file("images") / "notes.txt", "x");
    write_text(file("images") / "cccccccccccccccc.tmp-1", "x");
    write_text(file("images") / "dddddddddddddddd.thumb.png", "x");
    write_text(file("images") / "noext", "x");
    fs::create_directories(file("images") / "empty-folder");
    fs::create_directories(file("images") / "folder.d" / "inner");
    open();
    EXPECT_FALSE(path_exists(file("images") / "notes.txt"));
    EXPECT_FALSE(path_exists(file("images") / "dddddddddddddddd.thumb.png"));
    EXPECT_FALSE(path_exists(file("images") / "noext"));
    EXPECT_TRUE(path_exists(file("images") / "cccccccccccccccc.tmp-1"));
    EXPECT_TRUE(path_exists(file("images") / "cccccccccccccccc.png"));
    EXPECT_TRUE(path_exists(file("images") / "cccccccccccccccc.thumb.png"));
    EXPECT_TRUE(fs::is_directory(file("images") / "empty-folder"));
    EXPECT_TRUE(fs::is_directory(file("images") / "folder.d" / "inner"));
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
    ASSERT_TRUE(save_history(store, false).ok());
    EXPECT_FALSE(path_exists(file("pinned.json")));
    EXPECT_FALSE(path_exists(file("history.json")));
    ASSERT_TRUE(save_history(store, true).ok());
    EXPECT_EQ(read_text(file("pinned.json")), item_file_text(PinnedFile{1, {store.items[1]}}));
    EXPECT_FALSE(path_exists(file("history.json")));
    store.settings.keep_all = true;
    ASSERT_TRUE(save_history(store, false).ok());
    EXPECT_EQ(read_text(file("history.json")), item_file_text(PinnedFile{1, {store.items[0]}}));
}

TEST_F(StoreTest, FailedPinnedWriteStopsTheSave) {
    HistoryStore store = open();
    store.settings.keep_all = true;
    store.items = {text_item("u", 2), text_item("p", 1, true)};
    fs::create_directories(file("pinned.json") / "x");
    auto saved = save_history(store, true);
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
    EXPECT_EQ(read_text(file("settings.json")),
              "{\n  \"max_items\": 5,\n  \"skip_concealed\": false,\n  \"paused\": false,\n  \"keep_all\": false,\n"
              "  \"zz\": 1\n}");
    EXPECT_FALSE(path_exists(file("history.json")));

    s.keep_all = true;
    ASSERT_TRUE(apply_settings(store, s).ok());
    auto history = read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(history.ok() && history->has_value());
    EXPECT_EQ((*history)->items.size(), 5u);

    s.keep_all = false;
    ASSERT_TRUE(apply_settings(store, s).ok());
    EXPECT_FALSE(path_exists(file("history.json")));
}

TEST_F(StoreTest, ApplySettingsFailureKeepsOldSettings) {
    HistoryStore store = open();
    fs::create_directories(file("settings.json") / "x");
    Settings s;
    s.paused = true;
    auto applied = apply_settings(store, s);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().code, "io");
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
        ASSERT_TRUE(save_history(store, true).ok());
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
        ASSERT_TRUE(save_history(*store, true).ok());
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
