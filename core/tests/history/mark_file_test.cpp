// mark.key: the key of the engine's mark, made once and read back at every later start. A file that
// doesn't hold a key is kept aside and told, as the history's files are; one that can't be read is
// left as it is; and whenever no key can be kept, the note says what that means.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text.hpp"
#include "history/mark_file.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "support/unreadable_file.hpp"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

bool has(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
}

TEST(MarkFile, TheKeyIsMadeOnceAndKept) {
    ScratchDir dir("mark-file");
    const FolderMarkKey first = data_folder_mark_key(dir.utf8());
    EXPECT_FALSE(first.note) << *first.note;
    const std::string text = read_file(dir / "mark.key");
    EXPECT_EQ(text, mark_key_text(first.key) + "\n");
    EXPECT_EQ(data_folder_mark_key(dir.utf8()).key, first.key);
    EXPECT_EQ(read_file(dir / "mark.key"), text);
    ScratchDir other("mark-file-other");
    EXPECT_NE(data_folder_mark_key(other.utf8()).key, first.key) << "each folder has a key of its own";
}

TEST(MarkFile, AFileWithoutAKeyIsKeptAsideAndTold) {
    const std::string key_text(64, 'a');
    const std::string texts[] = {"", "xyz", std::string(64, 'A'), std::string(63, 'a'), std::string(300, 'a'),
                                 "the user's notes"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ScratchDir dir("mark-file-d\xC3\xA9g\xC3\xA2t");
        write_file(dir / "mark.key", text);
        const FolderMarkKey made = data_folder_mark_key(dir.utf8());
        EXPECT_EQ(read_file(dir / "mark.damaged.key"), text) << "kept byte for byte";
        EXPECT_EQ(read_file(dir / "mark.key"), mark_key_text(made.key) + "\n");
        EXPECT_TRUE(has(made.note, "mark.key was damaged and is kept as mark.damaged.key in " + dir.utf8() +
                                       "; a new key is made"))
            << made.note.value_or("(no note)");
        EXPECT_TRUE(has(made.log, "mark.key in " + dir.utf8() + " is damaged: ")) << made.log.value_or("(no log)");
        if (text.size() > 256) {
            EXPECT_TRUE(has(made.log, "it holds 300 bytes, more than a key's 256")) << *made.log;
        }
    }
    // A second damaged file never replaces the first one kept.
    ScratchDir dir("mark-file-twice");
    write_file(dir / "mark.key", "first");
    (void)data_folder_mark_key(dir.utf8());
    write_file(dir / "mark.key", "second");
    EXPECT_TRUE(has(data_folder_mark_key(dir.utf8()).note, "kept as mark.damaged-2.key"));
    EXPECT_EQ(read_file(dir / "mark.damaged.key"), "first");
    EXPECT_EQ(read_file(dir / "mark.damaged-2.key"), "second");

    ScratchDir kept("mark-file-kept");
    write_file(kept / "mark.key", key_text + "\r\n");
    const FolderMarkKey read = data_folder_mark_key(kept.utf8());
    EXPECT_EQ(mark_key_text(read.key), key_text) << "a key written by hand is read";
    EXPECT_FALSE(read.note);
}

TEST(MarkFile, AFolderInItsPlaceIsKeptAsideWithAllItHolds) {
    ScratchDir dir("mark-file-folder");
    write_file(dir / "mark.key" / "notes.txt", "the user's");
    const FolderMarkKey made = data_folder_mark_key(dir.utf8());
    EXPECT_EQ(read_file(dir / "mark.folder.key" / "notes.txt"), "the user's");
    EXPECT_EQ(read_file(dir / "mark.key"), mark_key_text(made.key) + "\n");
    EXPECT_TRUE(has(made.note, "A folder named mark.key was in the way in " + dir.utf8() +
                                   ": it is kept, with everything in it, as mark.folder.key; a new key is made"))
        << made.note.value_or("(no note)");
}

// Without a key kept in the folder, each start makes another, and what the program put on the
// clipboard before is no longer known as its own: the note says so at every such start.
TEST(MarkFile, AKeyThatCantBeKeptServesThisRunOnlyAndIsTold) {
    ScratchDir dir("mark-file-unread");
    UnreadableFile unreadable(dir / "mark.key");
    ASSERT_TRUE(unreadable.ready());
    const FolderMarkKey first = data_folder_mark_key(dir.utf8());
    const FolderMarkKey second = data_folder_mark_key(dir.utf8());
    EXPECT_NE(first.key, second.key);
    for (const FolderMarkKey* made : {&first, &second}) {
        EXPECT_TRUE(has(made->note, "mark.key in " + dir.utf8() + " couldn't be read: ")) << made->note.value_or("");
        EXPECT_TRUE(has(made->note, "It is left as it is and not saved over; the key made instead serves this run "
                                    "only, so what the program puts on the clipboard is taken for a new copy when it "
                                    "starts again"))
            << made->note.value_or("");
    }
    EXPECT_FALSE(path_exists(dir / "mark.damaged.key"));
    unreadable.release();

    ScratchDir parent("mark-file-unwritable");
    const std::string missing = path_to_utf8(parent / "gone");
    const FolderMarkKey unwritten = data_folder_mark_key(missing);
    EXPECT_TRUE(has(unwritten.note, "mark.key in " + missing + " couldn't be written: ")) << unwritten.note.value_or("");
    EXPECT_TRUE(has(unwritten.note, "the key made instead serves this run only")) << unwritten.note.value_or("");
}

}  // namespace
}  // namespace tavrin::testing
