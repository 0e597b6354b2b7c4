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
using testing::make_symlink;
using testing::path_exists;
using testing::read_file;
using testing::remove_symlink;
using testing::ScratchDir;
using testing::write_file;

// Links made for one test, removed at its end (the scratch folder's removal would look through them).
class Links {
public:
    ~Links() {
        for (const fs::path& link : links_) remove_symlink(link.native());
    }
    bool make(const fs::path& link, const fs::path& target, bool folder = false) {
        if (!make_symlink(link.native(), target.native(), folder)) return false;
        links_.push_back(link);
        return true;
    }

private:
    std::vector<fs::path> links_;
};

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

}  // namespace
}  // namespace tavrin
