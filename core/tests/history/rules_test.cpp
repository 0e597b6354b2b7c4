#include <gtest/gtest.h>

#include <functional>

#include "base/env.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"
#include "history/files.hpp"
#include "history/rules.hpp"
#include "history/save.hpp"
#include "history/store.hpp"
#include "support/crafted_png.hpp"
#include "support/files.hpp"
#include "support/history_items.hpp"
#include "support/item_files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::path_exists;
using testing::make_png;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

ClipContent text(std::string t, std::optional<std::string> rtf = std::nullopt,
                 std::optional<std::string> html = std::nullopt) {
    return ClipText{std::move(t), std::move(rtf), std::move(html)};
}
ClipContent picture(std::string png) { return ClipImage{std::move(png)}; }

class RulesTest : public ::testing::Test {
protected:
    ScratchDir dir{"rules"};
    HistoryStore store;

    void SetUp() override {
        auto opened = open_history(dir.utf8());
        ASSERT_TRUE(opened.ok());
        store = std::move(opened).value();
    }
    fs::path file(std::string_view name) const { return dir / name; }
    fs::path picture_file(const std::string& id) const { return path_from_utf8(image_path(dir.utf8(), id)); }
    fs::path thumb_file(const std::string& id) const { return path_from_utf8(thumb_path(dir.utf8(), id)); }
    void add(const ClipContent& content, std::int64_t now, std::string_view source = "App") {
        auto added = add_item(store, content, source, now);
        ASSERT_TRUE(added.ok()) << added.error().message;
    }
    std::string id_of(std::string_view t) const { return content_id(ItemKind::Text, t); }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const Item& item : store.items) out.push_back(item.kind == ItemKind::Text ? item.text : item.id);
        return out;
    }
};

TEST_F(RulesTest, SameTextTwiceIsOneItemCountedTwice) {
    add(text("x"), 10, "First");
    add(text("y"), 11);
    add(text("x"), 12, "Second");
    ASSERT_EQ(order(), (std::vector<std::string>{"x", "y"}));
    const Item& x = store.items[0];
    EXPECT_EQ(x.times, 2u);
    EXPECT_EQ(x.first_copied, 10);
    EXPECT_EQ(x.copied, 12);
    EXPECT_EQ(x.source, "Second");
    EXPECT_EQ(x.bytes, 1u);
    EXPECT_EQ(x.id, id_of("x"));
}

TEST_F(RulesTest, FlavoursFollowTheLatestCopyAndEmptySourceKeepsTheOldOne) {
    add(text("t"), 1, "Editor");
    EXPECT_FALSE(store.items[0].rtf || store.items[0].html);
    add(text("t", "{\\rtf1}", std::nullopt), 2, "");
    EXPECT_EQ(store.items[0].rtf, std::optional<std::string>("{\\rtf1}"));
    EXPECT_FALSE(store.items[0].html);
    EXPECT_EQ(store.items[0].source, "Editor");
    add(text("t"), 3, "Other");
    EXPECT_FALSE(store.items[0].rtf || store.items[0].html);
    EXPECT_EQ(store.items[0].source, "Other");
    EXPECT_EQ(store.items.size(), 1u);
}

TEST_F(RulesTest, TimesStopsAtTheTop) {
    add(text("t"), 1);
    store.items[0].times = 4294967295u;
    add(text("t"), 2);
    EXPECT_EQ(store.items[0].times, 4294967295u);
}

TEST_F(RulesTest, NewItemsNeverWritePinnedFile) {
    add(text("a"), 1);
    EXPECT_FALSE(path_exists(file("pinned.json")));
    EXPECT_FALSE(path_exists(file("history.json")));
}

TEST_F(RulesTest, PinnedItemCopiedAgainStaysPinnedAndRewritesPinnedFile) {
    add(text("a"), 1);
    add(text("b"), 2);
    ASSERT_TRUE(set_pinned(store, id_of("a"), true, 5).ok());
    add(text("a"), 9);
    const Item& a = store.items[0];
    EXPECT_TRUE(a.pinned);
    EXPECT_EQ(a.pinned_at, 5);
    auto pinned = testing::read_item_file(path_to_utf8(file("pinned.json")));
    ASSERT_TRUE(pinned.ok() && pinned->has_value());
    ASSERT_EQ((*pinned)->items.size(), 1u);
    EXPECT_EQ((*pinned)->items[0].copied, 9);
    EXPECT_EQ((*pinned)->items[0].times, 2u);
}

TEST_F(RulesTest, PicturesAreStoredWithThumbnails) {
    struct Case {
        std::uint32_t w, h, tw, th;
    };
    const Case cases[] = {{480, 300, 480, 300}, {960, 480, 480, 240}, {2000, 1, 480, 1}};
    std::int64_t now = 100;
    for (const auto& c : cases) {
        const std::string png = make_png(c.w, c.h);
        add(picture(png), ++now);
        const Item& item = store.items[0];
        EXPECT_EQ(item.kind, ItemKind::Image);
        EXPECT_EQ(item.id, content_id(ItemKind::Image, png));
        EXPECT_EQ(item.width, c.w);
        EXPECT_EQ(item.height, c.h);
        EXPECT_EQ(item.bytes, png.size());
        EXPECT_EQ(item.text, "");
        EXPECT_EQ(read_file(picture_file(item.id)), png);
        auto thumb = decode_png(read_file(thumb_file(item.id)));
        ASSERT_TRUE(thumb.ok()) << thumb.error();
        EXPECT_EQ(thumb->width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(thumb->height, c.th) << c.w << "x" << c.h;
    }
    // No temporary file of the atomic writes stays behind.
    for (const auto& entry : fs::directory_iterator(file("images")))
        EXPECT_EQ(path_to_utf8(entry.path().filename()).find("tmp-"), std::string::npos);
}

TEST_F(RulesTest, SamePictureAgainWritesNoFile) {
    const std::string png = make_png(3, 3);
    add(picture(png), 1);
    const std::string id = store.items[0].id;
    write_file(thumb_file(id), "marker");
    add(text("between"), 2);
    add(picture(png), 3, "");
    EXPECT_EQ(order(), (std::vector<std::string>{id, "between"}));
    EXPECT_EQ(store.items[0].times, 2u);
    EXPECT_EQ(read_file(thumb_file(id)), "marker");
}

TEST_F(RulesTest, LostPictureFileIsRestoredByTheNextCopyOfIt) {
    const std::string png = make_png(3, 3);
    add(picture(png), 1);
    const std::string id = store.items[0].id;
    fs::remove(picture_file(id));
    add(picture(png), 2);
    EXPECT_EQ(read_file(picture_file(id)), png);
    auto content = item_content(store, id, false);
    ASSERT_TRUE(content.ok());
    EXPECT_EQ(std::get<ClipImage>(*content).png, png);
}

TEST_F(RulesTest, UnreadablePictureStoresNothing) {
    add(text("keep"), 1);
    const std::string cases[] = {"not a png", make_png(2, 2).substr(0, 40),
                                 testing::png_with_declared_size(make_png(1, 1), 10000, 10000)};
    for (const std::string& bad : cases) {
        auto added = add_item(store, picture(bad), "App", 2);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().code, "image");
        EXPECT_TRUE(added.error().message.starts_with("The copied image couldn't be read: ")) << added.error().message;
    }
    EXPECT_EQ(order(), (std::vector<std::string>{"keep"}));
    EXPECT_TRUE(fs::is_empty(file("images")));
}

// A picture copied while its file can't be written (a full disk) is in the history all the same, kept in
// memory: it can be pasted, no file names it before its picture is on disk, and a later save writes it.
TEST_F(RulesTest, APictureThatCantBeWrittenIsKeptInMemoryUntilASaveWritesIt) {
    store.settings.keep_all = true;
    const std::string png = make_png(2, 2);
    const std::string id = content_id(ItemKind::Image, png);
    fs::create_directories(picture_file(id) / "x");  // a folder where the picture goes
    AddOutcome added = record_copy(store, picture(png), "App", 1);
    EXPECT_TRUE(added.recorded);
    ASSERT_TRUE(added.error.has_value());
    EXPECT_EQ(added.error->code, "io");
    EXPECT_EQ(order(), (std::vector<std::string>{id}));
    EXPECT_EQ(store.items[0].width, 2u);
    auto content = item_content(store, id, false);
    ASSERT_TRUE(content.ok());
    EXPECT_EQ(std::get<ClipImage>(*content).png, png);
    EXPECT_FALSE(path_exists(dir / "images" / (id + ".tmp-" + std::to_string(current_process_id()))));
    auto listed = testing::read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(listed.ok() && listed->has_value());
    EXPECT_TRUE((*listed)->items.empty());

    fs::remove_all(picture_file(id));
    add(text("later"), 2);
    EXPECT_EQ(read_file(picture_file(id)), png);
    EXPECT_TRUE(decode_png(read_file(thumb_file(id))).ok());
    listed = testing::read_item_file(path_to_utf8(file("history.json")));
    ASSERT_TRUE(listed.ok() && listed->has_value());
    ASSERT_EQ((*listed)->items.size(), 2u);
    EXPECT_EQ((*listed)->items[1].id, id);
    EXPECT_TRUE(store.pending_pictures.empty());
}

// The pictures not yet written keep within their bound in memory; beyond it a copy is refused as before.
TEST_F(RulesTest, PicturesNotWrittenYetHaveABoundInMemory) {
    fs::remove_all(file("images"));
    write_file(file("images"), "a file where the folder goes: no picture can be written");
    const std::string first = make_png(40, 40);
    const std::string second = make_png(41, 40);
    EXPECT_TRUE(record_copy(store, picture(first), "App", 1).recorded);
    store.pending_picture_limit = pending_picture_bytes(store) + 1;  // the first and its thumbnail, not a second
    AddOutcome refused = record_copy(store, picture(second), "App", 2);
    EXPECT_FALSE(refused.recorded);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->code, "io");
    // In the unit the README gives sizes in.
    EXPECT_NE(refused.error->message.find(" MiB of memory, the most kept for them"), std::string::npos)
        << refused.error->message;
    EXPECT_EQ(order(), (std::vector<std::string>{content_id(ItemKind::Image, first)}));
}

TEST_F(RulesTest, NewItemsArePrunedToMaxItems) {
    store.settings.max_items = 5;
    add(picture(make_png(1, 1, 0)), 1);
    const std::string oldest = store.items[0].id;
    ASSERT_TRUE(set_pinned(store, id_of("none"), true, 1).error().code == "not_found");
    for (int i = 0; i < 5; ++i) add(text("t" + std::to_string(i)), 2 + i);
    EXPECT_EQ(store.items.size(), 5u);
    EXPECT_EQ(find_item(store, oldest), nullptr);
    EXPECT_FALSE(path_exists(picture_file(oldest)));
    EXPECT_FALSE(path_exists(thumb_file(oldest)));
}

TEST_F(RulesTest, UnpinningInAFullHistory) {
    store.settings.max_items = 5;
    // Pinned item behind all five unpinned ones: unpinning it removes it at once, with its files.
    add(picture(make_png(1, 1, 9)), 1);
    const std::string old_picture = store.items[0].id;
    ASSERT_TRUE(set_pinned(store, old_picture, true, 1).ok());
    for (int i = 0; i < 5; ++i) add(text("u" + std::to_string(i)), 10 + i);
    ASSERT_TRUE(set_pinned(store, old_picture, false, 20).ok());
    EXPECT_EQ(find_item(store, old_picture), nullptr);
    EXPECT_FALSE(path_exists(picture_file(old_picture)));

    // Pinned item in front of them: unpinning it removes the last unpinned item instead.
    add(text("front"), 30);
    EXPECT_EQ(find_item(store, id_of("u0")), nullptr);  // pruned by the add
    ASSERT_TRUE(set_pinned(store, id_of("front"), true, 31).ok());
    add(text("u5"), 32);
    // Order: u5, front(pinned), u4, u3, u2, u1 -> five unpinned
    ASSERT_TRUE(set_pinned(store, id_of("front"), false, 33).ok());
    EXPECT_EQ(order(), (std::vector<std::string>{"u5", "front", "u4", "u3", "u2"}));
    EXPECT_EQ(store.items[1].pinned_at, 0);
}

TEST_F(RulesTest, PinningAgainSavesNothing) {
    add(text("a"), 1);
    ASSERT_TRUE(set_pinned(store, id_of("a"), true, 2).ok());
    fs::remove(file("pinned.json"));
    ASSERT_TRUE(set_pinned(store, id_of("a"), true, 3).ok());
    EXPECT_FALSE(path_exists(file("pinned.json")));
    EXPECT_EQ(store.items[0].pinned_at, 2);
}

TEST_F(RulesTest, PinKeepsThePlace) {
    add(text("a"), 1);
    add(text("b"), 2);
    ASSERT_TRUE(set_pinned(store, id_of("a"), true, 3).ok());
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.items[1].pinned_at, 3);
}

TEST_F(RulesTest, UnknownIdsAreNotFound) {
    const EngineError expected = engine_error("not_found", "That item is no longer in the history");
    EXPECT_EQ(set_pinned(store, "nope", true, 1).error(), expected);
    EXPECT_EQ(delete_item(store, "nope").error(), expected);
    EXPECT_EQ(mark_pasted(store, "nope", 1).error(), expected);
    EXPECT_EQ(item_content(store, "nope", false).error(), expected);
    EXPECT_EQ(find_item(store, "nope"), nullptr);
}

TEST_F(RulesTest, DeleteRemovesItemAndFilesAndSavesPinsWhenPinned) {
    add(picture(make_png(2, 1)), 1);
    const std::string id = store.items[0].id;
    add(text("p"), 2);
    ASSERT_TRUE(set_pinned(store, id_of("p"), true, 3).ok());
    ASSERT_TRUE(delete_item(store, id).ok());
    EXPECT_FALSE(path_exists(picture_file(id)));
    EXPECT_FALSE(path_exists(thumb_file(id)));
    ASSERT_TRUE(delete_item(store, id_of("p")).ok());
    EXPECT_EQ(read_file(file("pinned.json")), item_file_text(PinnedFile{}));
}

TEST_F(RulesTest, DeleteNeverRemovesAFolderInThePictureSPlace) {
    add(picture(make_png(2, 2)), 1);
    const std::string id = store.items[0].id;
    fs::remove(thumb_file(id));
    fs::create_directories(thumb_file(id));
    ASSERT_TRUE(delete_item(store, id).ok());
    EXPECT_TRUE(fs::is_directory(thumb_file(id)));
    EXPECT_FALSE(path_exists(picture_file(id)));
}

TEST_F(RulesTest, ClearKeepsPinnedOrRemovesAll) {
    store.settings.keep_all = true;
    add(text("p"), 1);
    ASSERT_TRUE(set_pinned(store, id_of("p"), true, 2).ok());
    fs::remove(file("history.json"));
    Cleared none = clear_history(store, true);
    EXPECT_FALSE(none.unsaved.has_value());
    EXPECT_EQ(none.removed, 0u);
    EXPECT_TRUE(path_exists(file("history.json")));  // saved even with nothing removed

    add(picture(make_png(1, 2)), 3);
    const std::string id = store.items[0].id;
    add(text("u"), 4);
    Cleared some = clear_history(store, true);
    EXPECT_FALSE(some.unsaved.has_value());
    EXPECT_EQ(some.removed, 2u);
    EXPECT_EQ(order(), (std::vector<std::string>{"p"}));
    EXPECT_FALSE(path_exists(picture_file(id)));

    Cleared all = clear_history(store, false);
    EXPECT_FALSE(all.unsaved.has_value());
    EXPECT_EQ(all.removed, 1u);
    EXPECT_TRUE(store.items.empty());
    EXPECT_EQ(read_file(file("pinned.json")), item_file_text(PinnedFile{}));
}

TEST_F(RulesTest, APinWaitsForTheFileThatWouldGainTheItem) {
    store.settings.keep_all = true;
    add(text("a"), 1);
    add(text("b"), 2);
    ASSERT_TRUE(set_pinned(store, id_of("b"), true, 3).ok());
    struct Case {
        const char* what;
        LeftFile pinned_file, history_file;
        std::string id;
        bool pin;
        std::string message;  // empty: allowed
    };
    const std::string in = " in " + dir.utf8();
    const std::vector<Case> cases = {
        {"pin while pinned.json is held", LeftFile::unread, LeftFile::none, id_of("a"), true,
         "pinned.json" + in + " couldn't be read, so it isn't saved over; items can be pinned once another program "
                              "lets go of it"},
        {"unpin while history.json is damaged in place", LeftFile::none, LeftFile::damaged, id_of("b"), false,
         "history.json" + in + " is damaged and couldn't be kept aside, so it isn't saved over; pinned items can be "
                               "unpinned once it can be moved"},
        {"unpin while pinned.json is held", LeftFile::unread, LeftFile::none, id_of("b"), false, ""},
        {"pin while history.json is held", LeftFile::none, LeftFile::unread, id_of("a"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryStore copy = store;
        copy.pinned_file = c.pinned_file;
        copy.history_file = c.history_file;
        auto done = set_pinned(copy, c.id, c.pin, 4);
        const Item* item = find_item(copy, c.id);
        ASSERT_NE(item, nullptr);
        if (c.message.empty()) {
            EXPECT_TRUE(done.ok());
            EXPECT_EQ(item->pinned, c.pin);
        } else {
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error(), engine_error("io", c.message));
            EXPECT_EQ(item->pinned, !c.pin);
        }
    }
}

TEST_F(RulesTest, ClearingWhileAnItemFileIsUnreadKeepsItsItemsFromComingBack) {
    store.history_file = LeftFile::unread;
    store.pinned_file = LeftFile::unread;
    EXPECT_FALSE(clear_history(store, true).unsaved.has_value());
    EXPECT_TRUE(store.unpinned_cleared_while_unread);
    EXPECT_FALSE(store.pinned_cleared_while_unread);
    EXPECT_FALSE(clear_history(store, false).unsaved.has_value());
    EXPECT_TRUE(store.pinned_cleared_while_unread);
}

TEST_F(RulesTest, ClearWithIdsRemovesOnlyThoseItems) {
    add(text("p"), 1);
    ASSERT_TRUE(set_pinned(store, id_of("p"), true, 2).ok());
    add(text("a"), 3);
    add(text("b"), 4);
    const std::vector<std::string> asked = {id_of("a"), id_of("b"), id_of("p"), "no-such-id"};
    add(text("late"), 5);  // copied while the question was open
    EXPECT_EQ(clear_history(store, true, asked).removed, 2u);
    EXPECT_EQ(order(), (std::vector<std::string>{"late", "p"}));
    EXPECT_EQ(clear_history(store, false, std::vector<std::string>{id_of("p")}).removed, 1u);
    EXPECT_EQ(order(), (std::vector<std::string>{"late"}));
    EXPECT_EQ(clear_history(store, true, std::vector<std::string>{}).removed, 0u);
    EXPECT_EQ(order(), (std::vector<std::string>{"late"}));
}

TEST_F(RulesTest, UnpinnedItemIsOnDiskEvenWhenTheSecondWriteFails) {
    Settings keep_all = store.settings;
    keep_all.keep_all = true;
    ASSERT_TRUE(apply_settings(store, keep_all).ok());
    add(text("keep me"), 1);
    ASSERT_TRUE(set_pinned(store, id_of("keep me"), true, 2).ok());
    for (bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        // Whichever file the item leaves, the other one is written first; here the second write fails.
        const fs::path second = file(pinned ? "history.json" : "pinned.json");
        fs::remove_all(second);
        fs::create_directories(second / "x");
        auto pin = set_pinned(store, id_of("keep me"), pinned, 3);
        ASSERT_TRUE(pin.ok());
        ASSERT_TRUE(pin->unsaved.has_value());
        fs::remove_all(second);
        auto reopened = open_history(dir.utf8());
        ASSERT_TRUE(reopened.ok()) << reopened.error().message;
        ASSERT_EQ(reopened->items.size(), 1u);
        EXPECT_EQ(reopened->items[0].text, "keep me");
    }
}

// A change whose save failed is written by the next save that succeeds, even one that by itself would
// leave pinned.json alone (a new copy): otherwise the next start would bring back the old pins.
TEST(RulesUnsaved, AChangeWhoseSaveFailedIsWrittenByTheNextSave) {
    struct Case {
        const char* what;
        bool keep_all;
        std::function<bool(HistoryStore&, const std::string& a, const std::string& p)> change;  // true: unsaved
        std::vector<std::pair<std::string, bool>> after;  // text and pinned, newest first, after reopening
    };
    const std::vector<Case> cases = {
        {"pin", false, [](HistoryStore& s, auto& a, auto&) { return set_pinned(s, a, true, 10)->unsaved.has_value(); },
         {{"a", true}, {"p", true}}},
        {"pin, keeping all", true,
         [](HistoryStore& s, auto& a, auto&) { return set_pinned(s, a, true, 10)->unsaved.has_value(); },
         {{"later", false}, {"a", true}, {"p", true}}},
        {"unpin, keeping all", true,
         [](HistoryStore& s, auto&, auto& p) { return set_pinned(s, p, false, 10)->unsaved.has_value(); },
         {{"later", false}, {"a", false}, {"p", false}}},
        {"delete a pinned item", false,
         [](HistoryStore& s, auto&, auto& p) { return delete_item(s, p)->unsaved.has_value(); }, {}},
        {"clear", true, [](HistoryStore& s, auto&, auto&) { return clear_history(s, false).unsaved.has_value(); },
         {{"later", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("unsaved");
        const std::string a = content_id(ItemKind::Text, "a");
        const std::string p = content_id(ItemKind::Text, "p");
        {
            auto store = open_history(dir.utf8());
            ASSERT_TRUE(store.ok());
            Settings settings = store->settings;
            settings.keep_all = c.keep_all;
            ASSERT_TRUE(apply_settings(*store, settings).ok());
            ASSERT_TRUE(add_item(*store, text("p"), "App", 1).ok());
            ASSERT_TRUE(set_pinned(*store, p, true, 2).ok());
            ASSERT_TRUE(add_item(*store, text("a"), "App", 3).ok());
            // Both item files can't be replaced while a folder stands where their temporary files go.
            const std::string tmp = ".tmp-" + std::to_string(current_process_id());
            fs::create_directories(dir / ("pinned" + tmp) / "x");
            fs::create_directories(dir / ("history" + tmp) / "x");
            ASSERT_TRUE(c.change(*store, a, p));
            fs::remove_all(dir / ("pinned" + tmp));
            fs::remove_all(dir / ("history" + tmp));
            ASSERT_TRUE(add_item(*store, text("later"), "App", 20).ok());
        }
        auto reopened = open_history(dir.utf8());
        ASSERT_TRUE(reopened.ok()) << reopened.error().message;
        std::vector<std::pair<std::string, bool>> items;
        for (const Item& item : reopened->items) items.emplace_back(item.text, item.pinned);
        EXPECT_EQ(items, c.after);
    }
}

// An unpin not saved waits for history.json, the file that gains the item: a later save that can
// write only pinned.json must not drop the item from both files.
TEST(RulesUnsaved, AnUnpinNotSavedKeepsItsItemOnDiskWhileHistoryJsonCantBeWritten) {
    ScratchDir dir("unsaved-order");
    const std::string p = content_id(ItemKind::Text, "p");
    const std::string tmp = ".tmp-" + std::to_string(current_process_id());
    {
        auto store = open_history(dir.utf8());
        ASSERT_TRUE(store.ok());
        Settings settings = store->settings;
        settings.keep_all = true;
        ASSERT_TRUE(apply_settings(*store, settings).ok());
        ASSERT_TRUE(add_item(*store, text("p"), "App", 1).ok());
        ASSERT_TRUE(set_pinned(*store, p, true, 2).ok());
        fs::create_directories(dir / ("history" + tmp) / "x");
        auto unpinned = set_pinned(*store, p, false, 3);
        ASSERT_TRUE(unpinned.ok());
        ASSERT_TRUE(unpinned->unsaved.has_value());
        EXPECT_FALSE(add_item(*store, text("later"), "App", 4).ok());
    }
    fs::remove_all(dir / ("history" + tmp));
    auto reopened = open_history(dir.utf8());
    ASSERT_TRUE(reopened.ok()) << reopened.error().message;
    ASSERT_EQ(reopened->items.size(), 1u);
    EXPECT_EQ(reopened->items[0].id, p);
}

TEST_F(RulesTest, RecordCopyTellsAFailedSaveFromACopyNotTaken) {
    store.settings.keep_all = true;
    fs::create_directories(file("history.json") / "x");
    AddOutcome unsaved = record_copy(store, text("a"), "App", 1);
    EXPECT_TRUE(unsaved.recorded);
    ASSERT_TRUE(unsaved.error.has_value());
    EXPECT_EQ(unsaved.error->code, "io");
    AddOutcome refused = record_copy(store, picture("not a png"), "App", 2);
    EXPECT_FALSE(refused.recorded);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->code, "image");
    fs::remove_all(file("history.json"));
    AddOutcome again = record_copy(store, text("a"), "App", 3);
    EXPECT_TRUE(again.recorded);
    EXPECT_FALSE(again.error.has_value());
}

TEST_F(RulesTest, TextCountsAreMadeOnceWhenTheItemIsMadeOrRead) {
    Settings keep_all = store.settings;
    keep_all.keep_all = true;
    ASSERT_TRUE(apply_settings(store, keep_all).ok());
    const std::string long_text = "line one\nline \u00e9 two\n\n  ";
    add(text(long_text), 1);
    for (const Item* item : {&store.items[0]}) {
        EXPECT_TRUE(item->summary.known);
        EXPECT_EQ(item->summary.chars, count_scalars(long_text));
        EXPECT_EQ(item->summary.lines, 2u);
        EXPECT_EQ(item->summary.preview, preview_text(long_text));
    }
    auto reopened = open_history(dir.utf8());
    ASSERT_TRUE(reopened.ok());
    ASSERT_EQ(reopened->items.size(), 1u);
    EXPECT_TRUE(reopened->items[0].summary.known);
    EXPECT_EQ(item_view(dir.utf8(), reopened->items[0]), item_view(dir.utf8(), store.items[0]));
    EXPECT_EQ(item_view(dir.utf8(), store.items[0]).chars, count_scalars(long_text));
}

TEST_F(RulesTest, MarkPastedMovesToFrontWithoutCounting) {
    add(text("a"), 1);
    add(text("b"), 2);
    ASSERT_TRUE(mark_pasted(store, id_of("a"), 7).ok());
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store.items[0].copied, 7);
    EXPECT_EQ(store.items[0].times, 1u);
    EXPECT_EQ(store.items[0].first_copied, 1);
}

TEST_F(RulesTest, ItemContentForPastingTextAndPictures) {
    add(text("rich", "{\\rtf1 r}", "<b>r</b>"), 1);
    auto full = item_content(store, id_of("rich"), false);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(std::get<ClipText>(*full), (ClipText{"rich", "{\\rtf1 r}", "<b>r</b>"}));
    auto plain = item_content(store, id_of("rich"), true);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(std::get<ClipText>(*plain), (ClipText{"rich", std::nullopt, std::nullopt}));

    const std::string png = make_png(2, 3);
    add(picture(png), 2);
    const std::string id = store.items[0].id;
    auto image = item_content(store, id, true);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(std::get<ClipImage>(*image).png, png);
    fs::remove(picture_file(id));
    auto missing = item_content(store, id, false);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), engine_error("not_found", "The image's file is missing, so it can't be pasted"));
}

TEST_F(RulesTest, PictureIdThatIsNoPlainFileNameIsNeverRead) {
    write_file(file("outside.png"), "secret");
    Item crafted;
    crafted.id = "../outside";
    crafted.kind = ItemKind::Image;
    store.items.push_back(crafted);
    auto content = item_content(store, crafted.id, false);
    ASSERT_FALSE(content.ok());
    EXPECT_EQ(content.error().message, "The image's file is missing, so it can't be pasted");
    ASSERT_TRUE(delete_item(store, crafted.id).ok());
    EXPECT_EQ(read_file(file("outside.png")), "secret");
}

TEST_F(RulesTest, FailedSaveKeepsTheChangeInMemory) {
    store.settings.keep_all = true;
    fs::create_directories(file("history.json") / "x");
    auto added = add_item(store, text("a"), "App", 1);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, "io");
    EXPECT_EQ(order(), (std::vector<std::string>{"a"}));
}

TEST(RulesRestart, OneStoreWritesTheNextReads) {
    ScratchDir dir("restart");
    std::string picture_id;
    {
        auto store = open_history(dir.utf8());
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE(add_item(*store, ClipImage{make_png(5, 5)}, "Paint", 1).ok());
        picture_id = store->items[0].id;
        ASSERT_TRUE(set_pinned(*store, picture_id, true, 2).ok());
        ASSERT_TRUE(add_item(*store, ClipText{"gone", std::nullopt, std::nullopt}, "App", 3).ok());
        ASSERT_TRUE(add_item(*store, ClipImage{make_png(6, 6)}, "Paint", 4).ok());
    }
    auto store = open_history(dir.utf8());
    ASSERT_TRUE(store.ok());
    ASSERT_EQ(store->items.size(), 1u);  // unpinned items survive only with keep_all
    EXPECT_EQ(store->items[0].id, picture_id);
    EXPECT_EQ(store->items[0].source, "Paint");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir / "images")) {
        EXPECT_TRUE(path_to_utf8(entry.path().filename()).starts_with(picture_id));
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the unpinned picture's files were cleaned away
}

}  // namespace
}  // namespace tavrin
