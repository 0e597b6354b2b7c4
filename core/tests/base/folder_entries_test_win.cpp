// The link-safe delete on Windows: a name that leads elsewhere is never deleted, also where the
// system shows a link to a file as a plain file (Wine shows a host link so).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/folder_entries.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::path_exists;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

using Links = testing::ScopedLinks;

TEST(RemoveFileOnly, ALinkToAFileIsNeverFollowedAndAPlainFileGoes) {
    ScratchDir dir("entries");
    const fs::path outside = dir / "outside";
    write_file(outside / "mine.txt", "the user's");
    write_file(dir / "data" / "plain.txt", "ours");
    write_file(dir / "data" / "sibling.txt", "the user's too");
    Links links;
    if (!links.make(dir / "data" / "link.txt", outside / "mine.txt")) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(links.make(dir / "data" / "to sibling.txt", dir / "data" / "sibling.txt"));

    struct Case {
        fs::path name;
        bool removed;
    };
    const Case cases[] = {
        {dir / "data" / "link.txt", false},
        {dir / "data" / "to sibling.txt", false},
        // Another spelling of the same name is still the name opened.
        {dir / "data" / "PLAIN.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(remove_file_only(c.name), c.removed) << c.name.string();
    EXPECT_EQ(read_file(outside / "mine.txt"), "the user's");
    EXPECT_EQ(read_file(dir / "data" / "sibling.txt"), "the user's too");
    EXPECT_FALSE(path_exists(dir / "data" / "plain.txt"));
}

TEST(RemoveFileOnly, AFileInAFolderReachedThroughALinkGoes) {
    ScratchDir dir("entries");
    write_file(dir / "real" / "ours.txt", "ours");
    Links links;
    if (!links.make(dir / "linked", dir / "real", true)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_TRUE(remove_file_only(dir / "linked" / "ours.txt"));
    EXPECT_FALSE(path_exists(dir / "real" / "ours.txt"));
}

TEST(CreateNewFile, NeverWritesThroughALinkOrOverAFile) {
    ScratchDir dir("entries");
    write_file(dir / "mine.txt", "the user's");
    write_file(dir / "taken.txt", "old");
    Links links;
    if (!links.make(dir / "link.txt", dir / "mine.txt")) GTEST_SKIP() << "no symbolic links here";
    for (const char* name : {"link.txt", "taken.txt"}) {
        const CreateOutcome outcome = create_new_file(dir / name, "program", FlushMode::flush);
        EXPECT_FALSE(outcome.created) << name;
        EXPECT_TRUE(outcome.name_taken) << name;
    }
    EXPECT_EQ(read_file(dir / "mine.txt"), "the user's");
    EXPECT_EQ(read_file(dir / "taken.txt"), "old");
    ASSERT_TRUE(create_new_file(dir / "new.txt", "program", FlushMode::flush).created);
    EXPECT_EQ(read_file(dir / "new.txt"), "program");
}

// What stands at a name, as the one who made it meant it: a file with no other name, or not one of
// the program's own.
TEST(IsPlainFile, OnlyAFileOfItsOwnAtTheNameItself) {
    ScratchDir dir("entries-\xC3\xA9t\xC3\xA9");
    write_file(dir / "outside" / "mine.txt", "the user's");
    write_file(dir / "data" / "plain.txt", "ours");
    write_file(dir / "data" / "shared.txt", "two names");
    fs::create_directories(dir / "data" / "folder");
    Links links;
    if (!links.make(dir / "data" / "link.txt", dir / "outside" / "mine.txt")) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(testing::make_hard_link(dir / "data" / "second name.txt", dir / "data" / "shared.txt"));
    struct Case {
        const char* name;
        bool plain;
    };
    const Case cases[] = {
        {"plain.txt", true},         {"link.txt", false},     {"shared.txt", false},
        {"second name.txt", false},  {"folder", false},       {"missing.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_plain_file(dir / "data" / c.name), c.plain) << c.name;
    EXPECT_TRUE(is_plain_file(dir / "outside" / "mine.txt")) << "what a link leads to is a plain file where it is";
}

// A link at the name, a host link under Wine included, is never read through.
TEST(ReadPlainFile, ALinkIsNotReadThrough) {
    ScratchDir dir("read-link-\xC3\xA9t\xC3\xA9");
    write_file(dir / "outside" / "mine.txt", "the user's");
    fs::create_directories(dir / "data");
    Links links;
    if (!links.make(dir / "data" / "link.txt", dir / "outside" / "mine.txt")) GTEST_SKIP() << "no symbolic links here";
    auto read = read_plain_file(dir / "data" / "link.txt", 1000);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().why, UnreadFile::Why::not_plain) << read.error().system_text;
    auto mine = read_plain_file(dir / "outside" / "mine.txt", 1000);
    ASSERT_TRUE(mine.ok()) << "what a link leads to is read where it is";
    EXPECT_EQ(*mine, std::optional<std::string>("the user's"));
}

// A file, a folder or a link moved aside goes as itself; where the system only lets the link be
// followed (a host link under Wine), it stays, and what it leads to never moves.
TEST(MoveEntryNoReplace, MovesTheEntryItselfNeverWhatALinkLeadsTo) {
    ScratchDir dir("entries-\xC3\xA9t\xC3\xA9");
    const fs::path data = dir / "data";
    write_file(dir / "outside" / "mine.txt", "the user's");
    write_file(data / "plain.txt", "ours");
    write_file(data / "folder" / "inner.txt", "inside");
    write_file(data / "taken.txt", "taken");
    Links links;
    if (!links.make(data / "link.txt", dir / "outside" / "mine.txt")) GTEST_SKIP() << "no symbolic links here";

    ASSERT_TRUE(move_entry_no_replace(data / "plain.txt", data / "plain.damaged.txt").ok());
    EXPECT_EQ(read_file(data / "plain.damaged.txt"), "ours");
    ASSERT_TRUE(move_entry_no_replace(data / "folder", data / "folder.aside").ok());
    EXPECT_EQ(read_file(data / "folder.aside" / "inner.txt"), "inside");
    const auto refused = move_entry_no_replace(data / "plain.damaged.txt", data / "taken.txt");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find(" (os error "), std::string::npos) << refused.error();
    EXPECT_EQ(read_file(data / "taken.txt"), "taken");

    struct LinkCase {
        const char* link;
        fs::path leads_to;
        fs::path inside;  // a file in what it leads to
        const char* holds;
    };
    ASSERT_TRUE(links.make(data / "folder link", dir / "outside", true));
    const LinkCase cases[] = {
        {"link.txt", dir / "outside" / "mine.txt", dir / "outside" / "mine.txt", "the user's"},
        {"folder link", dir / "outside", dir / "outside" / "mine.txt", "the user's"},
    };
    for (const LinkCase& c : cases) {
        const fs::path aside = data / (std::string(c.link) + ".damaged");
        const auto moved = move_entry_no_replace(data / c.link, aside);
        EXPECT_TRUE(path_exists(c.leads_to)) << c.link << ": what the link leads to stays where it is";
        EXPECT_EQ(read_file(c.inside), c.holds) << c.link;
        if (moved) {
            // Moved as a link, where the system can tell one.
            EXPECT_EQ(entry_kind(aside), EntryKind::link) << c.link;
            testing::remove_symlink(aside.native());
        } else {
            EXPECT_EQ(moved.error(), kLeadsElsewhereText) << c.link;
            EXPECT_TRUE(path_exists(data / c.link)) << c.link << ": the link stays in place";
            EXPECT_FALSE(path_exists(aside)) << c.link;
        }
    }
}

// A save's temporary is made anew: a link at its name is never written through (under Wine a host
// link reads as a plain file), and stays.
TEST(WriteFileAtomic, NeverWritesThroughALinkAtTheTemporaryName) {
    ScratchDir dir("entries-\xC3\xA9t\xC3\xA9");
    const fs::path data = dir / "data";
    const fs::path target = data / "pinned.json";
    const fs::path temp = temp_path_replacing_extension(target);
    write_file(dir / "outside" / "mine.txt", "the user's");
    fs::create_directories(data);
    Links links;
    if (!links.make(temp, dir / "outside" / "mine.txt")) GTEST_SKIP() << "no symbolic links here";
    const auto written = write_file_atomic(target, temp, "ours", FlushMode::flush);
    EXPECT_FALSE(written.ok()) << "a link is no leftover of ours";
    EXPECT_EQ(read_file(dir / "outside" / "mine.txt"), "the user's");
    EXPECT_EQ(read_file(temp), "the user's") << "the link stays";
    EXPECT_FALSE(path_exists(target));
}

// A damaged file that is a link is never moved into the folder it stands in.
TEST(KeepFileAside, WhatALinkLeadsToStaysWhereItIs) {
    ScratchDir dir("entries-\xC3\xA9t\xC3\xA9");
    const fs::path data = dir / "data";
    write_file(dir / "outside" / "report.docx", "the user's document");
    fs::create_directories(data);
    Links links;
    if (!links.make(data / "settings.json", dir / "outside" / "report.docx")) GTEST_SKIP() << "no symbolic links here";
    auto aside = keep_file_aside(data / "settings.json");
    EXPECT_EQ(read_file(dir / "outside" / "report.docx"), "the user's document");
    if (aside) {
        EXPECT_EQ(entry_kind(*aside), EntryKind::link);
        testing::remove_symlink(aside->native());
    } else {
        EXPECT_EQ(aside.error(), kLeadsElsewhereText);
        EXPECT_FALSE(path_exists(data / "settings.damaged.json"));
    }
}

}  // namespace
}  // namespace tavrin
