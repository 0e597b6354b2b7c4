// The delete of a file in a folder the user chose (remove_plain_file): only a file of its own with
// one name goes. A link stays, with what it leads to (under Wine a host link reads as a plain
// file), and so do both names of a file that has two.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/folder_entries.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

#ifdef _WIN32
#include <windows.h>

#include "support/links_win.hpp"
#else
#include <cerrno>
#endif

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// (Names of their own: the tests of a folder compile a few to one unit.)
#ifdef _WIN32
using UserLinks = testing::ScopedLinks;
bool make_second_name(const fs::path& name, const fs::path& file) { return testing::make_hard_link(name, file); }
constexpr int kNoSuchEntryCode = ERROR_FILE_NOT_FOUND;
#else
// Links read as links here, and the scratch folder's removal never looks through one.
struct UserLinks {
    bool make(const fs::path& link, const fs::path& target) {
        std::error_code ec;
        fs::create_symlink(target, link, ec);
        return !ec;
    }
};
bool make_second_name(const fs::path& name, const fs::path& file) {
    std::error_code ec;
    fs::create_hard_link(file, name, ec);
    return !ec;
}
constexpr int kNoSuchEntryCode = ENOENT;
#endif

TEST(RemovePlainFile, OnlyAFileOfItsOwnWithOneNameGoes) {
    testing::ScratchDir dir("entries-\xC3\xA9t\xC3\xA9");
    const fs::path shots = dir / "shots";
    testing::write_file(dir / "outside" / "report.docx", "the user's document");
    testing::write_file(shots / "plain.png", "ours");
    testing::write_file(shots / "shared.png", "two names");
    fs::create_directories(shots / "folder");
    UserLinks links;
    if (!links.make(shots / "link.png", dir / "outside" / "report.docx")) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(make_second_name(shots / "second name.png", shots / "shared.png"));
    struct Case {
        const char* name;
        std::optional<PlainFileRemoval> answer;  // none: the error `code`
        int code;
        bool there_after;
    };
    const Case cases[] = {
        {"link.png", PlainFileRemoval::left, 0, true},
        {"second name.png", PlainFileRemoval::left, 0, true},
        {"shared.png", PlainFileRemoval::left, 0, true},
        {"folder", PlainFileRemoval::left, 0, true},
        {"missing.png", std::nullopt, kNoSuchEntryCode, false},
        {"plain.png", PlainFileRemoval::removed, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<PlainFileRemoval, int> removed = remove_plain_file(shots / c.name);
        if (c.answer) {
            ASSERT_TRUE(removed.ok()) << removed.error();
            EXPECT_EQ(*removed, *c.answer);
        } else {
            ASSERT_FALSE(removed.ok());
            EXPECT_EQ(removed.error(), c.code);
        }
        EXPECT_EQ(entry_kind(shots / c.name).has_value(), c.there_after);
    }
    EXPECT_EQ(testing::read_file(dir / "outside" / "report.docx"), "the user's document");
    EXPECT_EQ(testing::read_file(shots / "link.png"), "the user's document") << "the link stays, leading where it did";
    EXPECT_EQ(testing::read_file(shots / "second name.png"), "two names");
}

}  // namespace
}  // namespace tavrin
