#include "base/file_read.hpp"

#include <gtest/gtest.h>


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

// A file over the limit is not read, only its size told; one at the limit reads whole.
TEST_F(FileReadTest, ACappedReadTakesNoFileOverItsLimit) {
    constexpr std::uintmax_t kLimit = 1000;
    const auto file = dir_ / "capped.json";
    for (const std::uintmax_t size : {std::uintmax_t{0}, kLimit, kLimit + 1, std::uintmax_t{200000}}) {
        SCOPED_TRACE(size);
        const std::string content(static_cast<std::size_t>(size), 'x');
        write(file, content);
        auto read = read_file_capped(file, kLimit);
        ASSERT_TRUE(read.ok()) << read.error();
        if (size <= kLimit) {
            EXPECT_EQ(read->bytes, content);
            EXPECT_EQ(read->too_large, 0u);
        } else {
            EXPECT_FALSE(read->bytes.has_value());
            EXPECT_EQ(read->too_large, size);
        }
        EXPECT_EQ(read_small_file(file, kLimit).has_value(), size <= kLimit);
    }
    auto missing = read_file_capped(dir_ / "missing.json", kLimit);
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_FALSE(missing->bytes.has_value());
    EXPECT_EQ(missing->too_large, 0u);
}

}  // namespace
}  // namespace tavrin
