// The clean-ups of opening never delete what a file link in the data folder leads to (under Wine a
// host link to a file reads as a plain file).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "history/mark_file.hpp"
#include "history/store.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(StoreLinks, NoCleanUpOfOpeningDeletesWhatAFileLinkLeadsTo) {
    struct Case {
        std::string link;      // in the data folder
        std::string settings;  // settings.json
    };
    const Case cases[] = {
        {"images/0123456789abcdef.png", R"({"keep_all": true})"},        // a picture no item names
        {"images/0123456789abcdef.thumb.png", R"({"keep_all": true})"},  // its thumbnail
        {"images/0123456789abcdef.tmp-12", R"({"keep_all": true})"},     // an unfinished save of one
        {"history.json", R"({"keep_all": false})"},                       // the history not kept on disk
        {"pinned.tmp-12", R"({"keep_all": true})"},                       // an unfinished save
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        testing::ScratchDir dir("store-links");
        const fs::path data = dir / "data";
        const fs::path outside = dir / "outside" / "mine.txt";
        testing::write_file(outside, "the user's");
        testing::write_file(data / "settings.json", c.settings);
        fs::create_directories(data / "images");
        const fs::path link = data / c.link;
        if (!testing::make_symlink(link.native(), outside.native(), false)) GTEST_SKIP() << "no symbolic links here";
        auto store = open_history(path_to_utf8(data));
        EXPECT_TRUE(store.ok());
        EXPECT_EQ(testing::read_file(outside), "the user's");
        EXPECT_TRUE(testing::remove_symlink(link.native()));
    }
}

// A damaged file that is a link to a file of the user's: what it leads to is never moved into the
// data folder, nor written; the link goes aside as a link where the system can tell one, and
// otherwise stays where it is, told and never saved over.
TEST(StoreLinks, ADamagedFileThatIsALinkNeverBringsWhatItLeadsToIntoTheDataFolder) {
    struct Case {
        std::string link;      // in the data folder
        std::string settings;  // settings.json, when the link isn't it
    };
    const Case cases[] = {
        {"pinned.json", R"({"keep_all": true})"},
        {"history.json", R"({"keep_all": true})"},
        {"settings.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        testing::ScratchDir dir("store-links-\xC3\xA9t\xC3\xA9");
        const fs::path data = dir / "Donn\xC3\xA9" "es";
        const fs::path document = dir / "Documents" / "report.docx";
        const std::string text = "the user's document, not the history's";
        testing::write_file(document, text);
        fs::create_directories(data / "images");
        if (!c.settings.empty()) testing::write_file(data / "settings.json", c.settings);
        testing::ScopedLinks links;
        if (!links.make(data / c.link, document)) GTEST_SKIP() << "no symbolic links here";
        auto store = open_history(path_to_utf8(data));
        ASSERT_TRUE(store.ok());
        EXPECT_EQ(testing::read_file(document), text);
        for (const char* aside : {"pinned.damaged.json", "history.damaged.json", "settings.damaged.json"}) {
            const std::optional<EntryKind> kind = entry_kind(data / aside);
            EXPECT_TRUE(!kind || kind == EntryKind::link) << aside << " holds what the link led to";
            if (kind) testing::remove_symlink((data / aside).native());
        }
        const std::string notes = [&] {
            std::string all;
            for (const std::string& note : store->open_notes) all += note + "\n";
            for (const std::string& note : store->settings_notes) all += note + "\n";
            return all;
        }();
        if (entry_kind(data / c.link)) {
            // Left in place: said so, and saves pass it by.
            EXPECT_NE(notes.find(std::string(kLeadsElsewhereText)), std::string::npos) << notes;
            EXPECT_NE(notes.find("not saved over"), std::string::npos) << notes;
            (void)request_save(*store, true);
            EXPECT_EQ(testing::read_file(document), text);
        }
    }
}

// mark.key is one of the data folder's files too: a link there to a file of the user's, which holds
// no key, is never moved into the data folder nor written, and the key made instead is said to serve
// this run only while the link stays.
TEST(StoreLinks, AMarkKeyThatIsALinkNeverBringsWhatItLeadsToIntoTheDataFolder) {
    testing::ScratchDir dir("mark-links-\xC3\xA9t\xC3\xA9");
    const fs::path data = dir / "data";
    const fs::path document = dir / "Documents" / "key ideas.txt";
    const std::string text = "the user's own notes";
    testing::write_file(document, text);
    fs::create_directories(data);
    testing::ScopedLinks links;
    if (!links.make(data / "mark.key", document)) GTEST_SKIP() << "no symbolic links here";
    const FolderMarkKey made = data_folder_mark_key(path_to_utf8(data));
    EXPECT_EQ(testing::read_file(document), text);
    const std::optional<EntryKind> aside = entry_kind(data / "mark.damaged.key");
    EXPECT_TRUE(!aside || aside == EntryKind::link) << "what the link led to is in the data folder";
    if (aside) {
        testing::remove_symlink((data / "mark.damaged.key").native());
    } else {
        ASSERT_TRUE(made.note);
        EXPECT_NE(made.note->find(std::string(kLeadsElsewhereText)), std::string::npos) << *made.note;
        EXPECT_NE(made.note->find("serves this run only"), std::string::npos) << *made.note;
        EXPECT_EQ(testing::read_file(data / "mark.key"), text) << "the link stays";
    }
}

}  // namespace
}  // namespace tavrin
