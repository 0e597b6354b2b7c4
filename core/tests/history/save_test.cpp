// Saves taken under the lock and written without it: several changes in one save, the files' order,
// folders that went away, and what changed while a save was being written.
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
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::make_png;
using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

ClipContent copied_text(std::string t) { return ClipText{std::move(t), std::nullopt, std::nullopt}; }

// A store that keeps every item on disk, with its saves deferred as the engine's are: changes only
// ask for a save, and the test writes it. A large one holds an item so large that the texts of the
// files are made without the lock, from a copy of the items.
struct DeferredStore {
    ScratchDir dir{"save"};
    HistoryStore store;

    explicit DeferredStore(bool large = false) {
        auto opened = open_history(dir.utf8());
        EXPECT_TRUE(opened.ok());
        if (opened) store = std::move(opened).value();
        Settings settings = store.settings;
        settings.keep_all = true;
        EXPECT_TRUE(apply_settings(store, settings).ok());
        store.saves_deferred = true;
        if (large) {
            EXPECT_TRUE(add_item(store, copied_text(std::string(item_texts_under_lock_bytes, 'x')), "App", 0).ok());
            EXPECT_TRUE(save_now(store).ok());
        }
    }
    std::string add(std::string t, std::int64_t now) {
        EXPECT_TRUE(add_item(store, copied_text(t), "App", now).ok());
        return content_id(ItemKind::Text, t);
    }
    // What a start would find: the texts and pins of the files, newest first.
    std::vector<std::pair<std::string, bool>> reopened() const {
        auto opened = open_history(dir.utf8());
        EXPECT_TRUE(opened.ok());
        std::vector<std::pair<std::string, bool>> out;
        if (opened)
            for (const Item& item : opened->items)
                if (item.text.size() < 100) out.emplace_back(item.text, item.pinned);
        return out;
    }
    // A folder where the temporary file of `name` goes: its writes fail until it is removed.
    fs::path block(std::string_view name) const {
        const fs::path temp = dir / (std::string(name) + ".tmp-" + std::to_string(current_process_id()));
        fs::create_directories(temp / "x");
        return temp;
    }
};

// Whatever moves between the files one save carries, and wherever it stops, every item is in one of
// them: the file an item leaves keeps it until the other one holds it.
TEST(Save, EveryMovingItemIsInAFileWhereverTheSaveStops) {
    struct Case {
        const char* moves;
        bool pin_u;
        bool unpin_p;
        const char* blocked;
    };
    const Case cases[] = {
        {"pin", true, false, "pinned"},       {"pin", true, false, "history"},
        {"unpin", false, true, "pinned"},     {"unpin", false, true, "history"},
        {"pin and unpin", true, true, "pinned"}, {"pin and unpin", true, true, "history"},
    };
    for (const bool large : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + ", " + c.blocked + ".json can't be written" + (large ? ", large" : ""));
        DeferredStore s(large);
        const std::string u = s.add("u", 1);
        const std::string p = s.add("p", 2);
        ASSERT_TRUE(set_pinned(s.store, p, true, 3).ok());
        ASSERT_TRUE(save_now(s.store).ok());
        ASSERT_EQ(s.reopened(), (std::vector<std::pair<std::string, bool>>{{"p", true}, {"u", false}}));

        if (c.pin_u) {
            ASSERT_TRUE(set_pinned(s.store, u, true, 4).ok());
        }
        if (c.unpin_p) {
            ASSERT_TRUE(set_pinned(s.store, p, false, 5).ok());
        }
        const fs::path blocked = s.block(c.blocked);
        EXPECT_FALSE(save_now(s.store).ok());
        fs::remove_all(blocked);
        std::vector<std::string> found;
        for (const auto& [t, pinned] : s.reopened()) found.push_back(t);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"p", "u"}));

        // The next save that can write puts every item where it belongs.
        ASSERT_TRUE(save_now(s.store).ok());
        std::vector<std::pair<std::string, bool>> after;
        for (const auto& [t, pinned] : s.reopened()) after.emplace_back(t, pinned);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, (std::vector<std::pair<std::string, bool>>{{"p", !c.unpin_p}, {"u", c.pin_u}}));
    }
}

// Changes made while a save is written are the next save's: nothing between the copy and the write is lost.
TEST(Save, ChangesMadeWhileASaveIsWrittenAreWrittenByTheNext) {
    DeferredStore s;
    s.add("first", 1);
    std::optional<SaveJob> job = take_save(s.store);
    ASSERT_TRUE(job.has_value());
    s.add("during", 2);
    const SaveOutcome out = write_save(*job);
    finish_save(s.store, *job, out);
    EXPECT_EQ(s.reopened(), (std::vector<std::pair<std::string, bool>>{{"first", false}}));
    EXPECT_TRUE(has_unsaved(s.store));
    ASSERT_TRUE(save_now(s.store).ok());
    EXPECT_EQ(s.reopened(), (std::vector<std::pair<std::string, bool>>{{"during", false}, {"first", false}}));
    EXPECT_FALSE(has_unsaved(s.store));
}

// A picture deleted while its files were being written leaves no file behind.
TEST(Save, APictureDeletedWhileItsFilesAreWrittenLeavesNoFile) {
    DeferredStore s;
    const std::string png = make_png(3, 3);
    const std::string id = content_id(ItemKind::Image, png);
    ASSERT_TRUE(add_item(s.store, ClipImage{png}, "App", 1).ok());
    std::optional<PicturesJob> job = take_pictures(s.store);
    ASSERT_TRUE(job.has_value());
    ASSERT_TRUE(delete_item(s.store, id).ok());
    finish_pictures(s.store, write_pictures(*job));
    EXPECT_FALSE(path_exists(path_from_utf8(image_path(s.dir.utf8(), id))));
    EXPECT_FALSE(path_exists(path_from_utf8(thumb_path(s.dir.utf8(), id))));
    ASSERT_TRUE(save_now(s.store).ok());
    EXPECT_TRUE(s.reopened().empty());
}

// Keeping the history on disk turned off while history.json is written: the file still goes.
TEST(Save, HistoryJsonTurnedOffWhileItIsWrittenIsDeletedAfter) {
    DeferredStore s;
    s.add("private", 1);
    std::optional<SaveJob> job = take_save(s.store);
    ASSERT_TRUE(job.has_value());
    Settings off = s.store.settings;
    off.keep_all = false;
    ASSERT_TRUE(apply_settings(s.store, off).ok());
    const SaveOutcome out = write_save(*job);
    finish_save(s.store, *job, out);
    ASSERT_TRUE(save_now(s.store).ok());
    EXPECT_FALSE(path_exists(s.dir / "history.json"));
}

// A folder deleted while the program runs is made again by the save that writes into it: the picture
// folder for a picture, the data folder with its settings and both item files (a save that only a new
// copy asked for writes the pins too, or the next start would come without them).
TEST(Save, AFolderThatWentAwayIsMadeAgainByTheSave) {
    for (const char* gone : {"images", ""}) {
        SCOPED_TRACE(std::string("deleted: ") + (*gone ? gone : "the data folder"));
        DeferredStore s;
        const std::string p = s.add("p", 1);
        ASSERT_TRUE(set_pinned(s.store, p, true, 2).ok());
        ASSERT_TRUE(save_now(s.store).ok());
        fs::remove_all(s.dir / gone);
        const std::string png = make_png(4, 4);
        const std::string id = content_id(ItemKind::Image, png);
        ASSERT_TRUE(add_item(s.store, ClipImage{png}, "App", 3).ok());
        s.add("later", 4);
        ASSERT_TRUE(save_now(s.store).ok());
        EXPECT_EQ(read_file(path_from_utf8(image_path(s.dir.utf8(), id))), png);
        EXPECT_TRUE(path_exists(path_from_utf8(thumb_path(s.dir.utf8(), id))));
        EXPECT_TRUE(path_exists(s.dir / "settings.json"));
        auto reopened = open_history(s.dir.utf8());
        ASSERT_TRUE(reopened.ok());
        EXPECT_TRUE(reopened->settings.keep_all);
        ASSERT_EQ(reopened->items.size(), 3u);
        EXPECT_EQ(reopened->items[0].text, "later");
        EXPECT_EQ(reopened->items[1].id, id);
        EXPECT_EQ(reopened->items[2].text, "p");
        EXPECT_TRUE(reopened->items[2].pinned);
    }
}

// Several changes asked for while nothing writes are one write of each file, made under the lock for a
// usual history and without it for a large one.
TEST(Save, ChangesThatPileUpAreOneSave) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "usual");
        DeferredStore s(large);
        for (int i = 0; i < 5; ++i) s.add("copy " + std::to_string(i), i + 1);
        std::optional<SaveJob> job = take_save(s.store);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->writes.size(), large ? 0u : 1u);
        EXPECT_EQ(job->items.size(), large ? 6u : 0u);
        const SaveOutcome out = write_save(*job);
        finish_save(s.store, *job, out);
        EXPECT_EQ(job->writes.size(), 1u);
        EXPECT_FALSE(has_unsaved(s.store));
        EXPECT_FALSE(take_save(s.store).has_value());
        EXPECT_EQ(s.reopened().size(), 5u);
    }
}

}  // namespace
}  // namespace tavrin
