#include "base/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    static std::string read(const std::filesystem::path& p) { return testing::read_file(p); }
    testing::ScratchDir scratch_{"atomic-\xC3\x9C"};
    const std::filesystem::path& dir_ = scratch_.path();
};

TEST(AtomicFileNames, TemporaryNamesCarryTheProcessId) {
    const std::string pid = std::to_string(current_process_id());
    const std::filesystem::path folder = path_from_utf8("data");
    const struct {
        const char* target;
        const char* replacing;
        const char* appending;
    } cases[] = {
        {"pinned.json", "pinned.tmp-", "pinned.json.tmp-"},
        {"0123abcd.thumb.png", "0123abcd.thumb.tmp-", "0123abcd.thumb.png.tmp-"},
        {"windows-settings.json", "windows-settings.tmp-", "windows-settings.json.tmp-"},
        {"noext", "noext.tmp-", "noext.tmp-"},
    };
    for (const auto& c : cases) {
        const auto target = folder / path_from_utf8(c.target);
        EXPECT_EQ(temp_path_replacing_extension(target), folder / path_from_utf8(c.replacing + pid)) << c.target;
        EXPECT_EQ(temp_path_appending(target), folder / path_from_utf8(c.appending + pid)) << c.target;
    }
}

TEST_F(AtomicFileTest, CreatesAndReplacesTheTargetAndConsumesTheTemporaryFile) {
    const auto target = dir_ / "pinned.json";
    const auto temp = temp_path_replacing_extension(target);
    for (FlushMode mode : {FlushMode::flush, FlushMode::no_flush}) {
        std::string big(3 << 20, '\0');
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
        for (const std::string& content : {std::string("{\"version\": 1}"), big, std::string()}) {
            const auto written = write_file_atomic(target, temp, content, mode);
            ASSERT_TRUE(written.ok()) << written.error();
            EXPECT_EQ(read(target), content);
            EXPECT_FALSE(std::filesystem::exists(temp));
        }
    }
}

TEST_F(AtomicFileTest, FailedMoveKeepsTheTargetAndRemovesTheTemporaryFile) {
    // A folder in the target's place cannot be replaced by a file.
    const auto target = dir_ / "pinned.json";
    std::filesystem::create_directories(target / "inside");
    const auto temp = temp_path_replacing_extension(target);
    for (FlushMode mode : {FlushMode::flush, FlushMode::no_flush}) {
        const auto written = write_file_atomic(target, temp, "new", mode);
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.error().find(" (os error "), std::string::npos) << written.error();
        EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
        // A failed save cleans up after itself: nothing is left to fill the disk or to be taken,
        // at the next start, for a save that was cut off.
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
}

TEST_F(AtomicFileTest, WhatStandsAtTheTemporaryNameAndIsNotAFileStays) {
    const auto target = dir_ / "pinned.json";
    const auto temp = temp_path_replacing_extension(target);
    std::filesystem::create_directories(temp / "inside");
    ASSERT_FALSE(write_file_atomic(target, temp, "new", FlushMode::flush).ok());
    EXPECT_TRUE(std::filesystem::is_directory(temp / "inside"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// The temporary is made anew: a second name of a user's file (a hard link) at its name is never
// written through, and a leftover of a save cut off goes first.
TEST_F(AtomicFileTest, TheTemporaryIsMadeAnewNeverWrittenThroughAHardLink) {
    const auto target = dir_ / "pinned.json";
    const auto temp = temp_path_replacing_extension(target);
    std::ofstream(dir_ / "mine.txt", std::ios::binary) << "the user's";
    std::error_code ec;
    std::filesystem::create_hard_link(dir_ / "mine.txt", temp, ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    const auto written = write_file_atomic(target, temp, "ours", FlushMode::flush);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read(dir_ / "mine.txt"), "the user's");
    EXPECT_EQ(read(target), "ours");
    EXPECT_FALSE(std::filesystem::exists(temp));

    std::ofstream(temp, std::ios::binary) << "a save cut off, longer than the next";
    ASSERT_TRUE(write_file_atomic(target, temp, "ours again", FlushMode::no_flush).ok());
    EXPECT_EQ(read(target), "ours again");
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(AtomicFileTest, FailedCreateLeavesNothing) {
    const auto target = dir_ / "missing-folder" / "settings.json";
    const auto written = write_file_atomic(target, temp_path_appending(target), "x", FlushMode::no_flush);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find(" (os error "), std::string::npos) << written.error();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing-folder"));
}

TEST_F(AtomicFileTest, DamagedFilesAreKeptAsideWithoutReplacingEarlierOnes) {
    const auto file = dir_ / "windows-settings.json";
    const std::vector<std::filesystem::path> expected = {
        dir_ / "windows-settings.damaged.json", dir_ / "windows-settings.damaged-2.json",
        dir_ / "windows-settings.damaged-3.json"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::ofstream(file, std::ios::binary) << "damaged " << i;
        auto aside = keep_file_aside(file);
        ASSERT_TRUE(aside.ok()) << aside.error();
        EXPECT_EQ(*aside, expected[i]);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(read(expected[i]), "damaged " + std::to_string(i));
}

TEST_F(AtomicFileTest, AFolderInAFilesPlaceIsKeptAsideWithAllItHolds) {
    const auto folder = dir_ / "history.json";
    std::filesystem::create_directories(folder / "inner");
    std::ofstream(folder / "inner" / "note.txt", std::ios::binary) << "the user's";
    EXPECT_TRUE(folder_in_place_of_file(folder));
    std::filesystem::create_directories(dir_ / "history.folder.json");  // taken: the next name
    auto aside = keep_file_aside(folder, kFileHoldWait, AsideMark::folder);
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_EQ(*aside, dir_ / "history.folder-2.json");
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(read(dir_ / "history.folder-2.json" / "inner" / "note.txt"), "the user's");
    std::ofstream(folder, std::ios::binary) << "a file";
    EXPECT_FALSE(folder_in_place_of_file(folder));
    EXPECT_FALSE(folder_in_place_of_file(dir_ / "missing.json"));
}

TEST_F(AtomicFileTest, KeepingAsideAMissingFileFailsWithTheSystemsText) {
    auto aside = keep_file_aside(dir_ / "history.json");
    ASSERT_FALSE(aside.ok());
    EXPECT_NE(aside.error().find(" (os error "), std::string::npos) << aside.error();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "history.damaged.json"));
}

TEST_F(AtomicFileTest, MoveWithoutReplaceLeavesAnExistingTarget) {
    std::ofstream(dir_ / "a", std::ios::binary) << "a";
    std::ofstream(dir_ / "b", std::ios::binary) << "b";
    EXPECT_FALSE(move_file_no_replace(dir_ / "a", dir_ / "b").ok());
    EXPECT_EQ(read(dir_ / "a"), "a");
    EXPECT_EQ(read(dir_ / "b"), "b");
    ASSERT_TRUE(move_file_no_replace(dir_ / "a", dir_ / "c").ok());
    EXPECT_EQ(read(dir_ / "c"), "a");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a"));
}

}  // namespace
}  // namespace tavrin
