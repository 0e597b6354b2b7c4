// mark.key: the key of the engine's mark, made once and read back at every later start; a file that
// doesn't hold a key is replaced, since it is the engine's own.
#include <gtest/gtest.h>

#include "history/mark_file.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {
namespace {

TEST(MarkFile, TheKeyIsMadeOnceAndKept) {
    ScratchDir dir("mark-file");
    const MarkKey first = data_folder_mark_key(dir.utf8());
    const std::string text = read_file(dir / "mark.key");
    EXPECT_EQ(text, mark_key_text(first) + "\n");
    EXPECT_EQ(data_folder_mark_key(dir.utf8()), first);
    EXPECT_EQ(read_file(dir / "mark.key"), text);
    ScratchDir other("mark-file-other");
    EXPECT_NE(data_folder_mark_key(other.utf8()), first) << "each folder has a key of its own";
}

TEST(MarkFile, AFileWithoutAKeyIsReplaced) {
    const std::string key_text(64, 'a');
    const char* texts[] = {"", "xyz", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    for (const char* text : texts) {
        ScratchDir dir("mark-file-damaged");
        write_file(dir / "mark.key", text);
        const MarkKey key = data_folder_mark_key(dir.utf8());
        EXPECT_EQ(read_file(dir / "mark.key"), mark_key_text(key) + "\n") << text;
    }
    ScratchDir dir("mark-file-kept");
    write_file(dir / "mark.key", key_text + "\r\n");
    EXPECT_EQ(mark_key_text(data_folder_mark_key(dir.utf8())), key_text) << "a key written by hand is read";
}

}  // namespace
}  // namespace tavrin::testing
