#include "base/file_read.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/folder_entries.hpp"
#include "base/text.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

class FileReadTest : public ::testing::Test {
protected:
    void write(const std::filesystem::path& p, const std::string& bytes) { testing::write_file(p, bytes); }
    testing::ScratchDir scratch_{"read-\xC3\x9C"};
    const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(FileReadTest, ReadsEveryByte) {
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 256);
    for (const std::string& content : {std::string(), std::string("a\r\nb\0c", 6), big}) {
        const auto file = dir_ / path_from_utf8("f\xC3\xA9.json");
        write(file, content);
        auto read = read_file_if_exists(file);
        ASSERT_TRUE(read.ok()) << read.error();
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ(**read, content);
    }
}

TEST_F(FileReadTest, MissingFileOrFolderIsNone) {
    for (const auto& path : {dir_ / "missing.json", dir_ / "missing" / "x.json"}) {
        auto read = read_file_if_exists(path);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_FALSE(read->has_value());
    }
}

TEST_F(FileReadTest, FolderInThePlaceOfTheFileIsTheSystemsError) {
    std::filesystem::create_directories(dir_ / "history.json");
    auto read = read_file_if_exists(dir_ / "history.json");
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find(" (os error "), std::string::npos) << read.error();
}

// The capped reader of the program's own small files: the file itself, whole, or why not.
TEST_F(FileReadTest, APlainFileIsReadWithinItsCapAndNothingElse) {
    namespace fs = std::filesystem;
    constexpr std::uintmax_t cap = 100'000;
    write(dir_ / "at-cap.json", std::string(cap, 'x'));
    write(dir_ / "over-cap.json", std::string(cap + 1, 'x'));
    write(dir_ / "empty.json", "");
    write(dir_ / "two-names.json", "one file");
    fs::create_directories(dir_ / "folder.json");
    std::error_code ec;
    fs::create_hard_link(dir_ / "two-names.json", dir_ / "second-name.json", ec);
    const bool hard_link = !ec;
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // read
        std::optional<UnreadFile::Why> why;
        std::uint64_t size = 0;
    };
    const Case cases[] = {
        {"missing.json", std::nullopt, std::nullopt},
        {"empty.json", std::string(), std::nullopt},
        {"at-cap.json", std::string(cap, 'x'), std::nullopt},
        {"over-cap.json", std::nullopt, UnreadFile::Why::too_big, cap + 1},
        {"folder.json", std::nullopt, UnreadFile::Why::not_plain},
        // A file with a second name is someone's file, not only ours.
        {"two-names.json", std::nullopt, UnreadFile::Why::not_plain},
    };
    for (const Case& c : cases) {
        if (!hard_link && std::string_view(c.name) == "two-names.json") continue;
        auto read = read_plain_file(dir_ / c.name, cap);
        if (c.why) {
            ASSERT_FALSE(read.ok()) << c.name;
            EXPECT_EQ(read.error().why, *c.why) << c.name << ": " << read.error().system_text;
            EXPECT_EQ(read.error().size, c.size) << c.name;
            EXPECT_FALSE(read_small_file(dir_ / c.name, cap)) << c.name;
        } else {
            ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().system_text;
            EXPECT_EQ(*read, c.bytes) << c.name;
            EXPECT_EQ(read_small_file(dir_ / c.name, cap), c.bytes) << c.name;
        }
    }
}

// A link at the name is never read through, however small and readable what it leads to is.
TEST_F(FileReadTest, ALinkIsNotReadThrough) {
    namespace fs = std::filesystem;
    write(dir_ / "document.txt", "the user's own");
    std::error_code ec;
    fs::create_symlink(dir_ / "document.txt", dir_ / "link.json", ec);
    // Under Wine a link is made by the Windows tests' own helper (file_read_test_win.cpp).
    if (ec || !fs::is_symlink(dir_ / "link.json")) GTEST_SKIP() << "no symbolic links here";
    auto read = read_plain_file(dir_ / "link.json", 1000);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().why, UnreadFile::Why::not_plain);
    EXPECT_FALSE(read_small_file(dir_ / "link.json", 1000));
}

// A file over the limit is not read, only its size told; one at the limit reads whole.
TEST_F(FileReadTest, ACappedReadTakesNoFileOverItsLimit) {
    constexpr std::uintmax_t kLimit = 1000;
    const auto file = dir_ / "capped.json";
    for (const std::uintmax_t size : {std::uintmax_t{0}, kLimit, kLimit + 1, std::uintmax_t{200000}}) {
        SCOPED_TRACE(size);
        const std::string content(static_cast<std::size_t>(size), 'x');
        write(file, content);
        auto read = read_file_capped(file, kLimit);
        if (size <= kLimit) {
            ASSERT_TRUE(read.ok()) << read.error().system_text;
            EXPECT_EQ(*read, content);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().why, UnreadFile::Why::too_big);
            EXPECT_EQ(read.error().size, size);
        }
        EXPECT_EQ(read_small_file(file, kLimit).has_value(), size <= kLimit);
    }
    auto missing = read_file_capped(dir_ / "missing.json", kLimit);
    ASSERT_TRUE(missing.ok()) << missing.error().system_text;
    EXPECT_FALSE(missing->has_value());
}

}  // namespace
}  // namespace tavrin
