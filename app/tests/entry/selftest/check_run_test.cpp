// The self-test's frame: its four kinds of line, its tally, its folder and its verdict.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/env.hpp"

#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/check_run.hpp"
#include "entry/selftest/samples.hpp"
#include "entry/selftest/selftest.hpp"
#include "selftest_fixture.hpp"

namespace tavrin {
namespace {

using testing::SelfTestRunTest;

TEST_F(SelfTestRunTest, LinesAreWrittenAsTheTemplatesSay) {
    CheckRun run{SelfTestTally{}, collect()};
    print_group_header(run, "Shortcuts");
    report_check(run, "named keys", true, "ignored when passed");
    report_check(run, "count labels", false);
    report_check(run, "feed url", false, "https://x/apps");
    print_summary(run.write, "Capture test", run.tally);
    EXPECT_EQ(printed_, (std::vector<std::string>{"-- Shortcuts\n", "ok    named keys\n", "FAIL  count labels \n",
                                                  "FAIL  feed url https://x/apps\n",
                                                  "Capture test: 1 passed, 2 failed\n"}));
    EXPECT_EQ(run.tally, (SelfTestTally{1, 2}));
}

void passing_group(CheckRun& run) {
    print_group_header(run, "First");
    std::ofstream(make_test_folder("probe") / "x.txt") << "x";
    report_check(run, "this one holds", true);
}

void failing_group(CheckRun& run) {
    print_group_header(run, "Second");
    report_check(run, "this one breaks", false);
    report_check(run, "the next still runs", true);
}

TEST_F(SelfTestRunTest, AFailingCheckIsReportedTheRestRunsAndTheRunFails) {
    const std::array<CheckGroup, 2> groups{passing_group, failing_group};
    EXPECT_FALSE(run_check_groups(groups, collect()));
    EXPECT_EQ(lines(), (std::vector<std::string>{"-- First", "ok    this one holds", "-- Second",
                                                 "FAIL  this one breaks ", "ok    the next still runs",
                                                 "Self-test: 2 passed, 1 failed"}));
    EXPECT_FALSE(std::filesystem::exists(cache_ / "SelfTest")) << "removed before the summary";
}

TEST_F(SelfTestRunTest, ARunWithoutFailuresPasses) {
    const std::array<CheckGroup, 1> groups{passing_group};
    EXPECT_TRUE(run_check_groups(groups, collect()));
    EXPECT_EQ(lines().back(), "Self-test: 1 passed, 0 failed");
}

TEST_F(SelfTestRunTest, TheRunRemovesOtherRunsFoldersButNothingElseOfTheCache) {
    std::filesystem::create_directories(cache_ / "SelfTest" / "snapshot-1");
    std::filesystem::create_directories(cache_ / "Updates");
    std::ofstream(cache_ / "Updates" / "Tavrin Clipboard Manager.exe") << "staged";
    const std::array<CheckGroup, 1> groups{passing_group};
    EXPECT_TRUE(run_check_groups(groups, collect()));
    EXPECT_FALSE(std::filesystem::exists(cache_ / "SelfTest"));
    EXPECT_TRUE(std::filesystem::exists(cache_ / "Updates" / "Tavrin Clipboard Manager.exe"));
}

// The cache folder may be the user's (CLIPBOARD_MANAGER_CACHE_DIR): a SelfTest folder there keeps
// whatever the runs didn't make.
TEST_F(SelfTestRunTest, TheRunKeepsWhatNoRunMadeInTheSelfTestFolder) {
    const std::filesystem::path self_test = cache_ / "SelfTest";
    std::filesystem::create_directories(self_test / "engine-77");
    std::filesystem::create_directories(self_test / "Holiday 2024");
    std::ofstream(self_test / "Holiday 2024" / "beach.jpg") << "mine";
    std::ofstream(self_test / "notes-12") << "mine";
    const std::array<CheckGroup, 1> groups{passing_group};
    EXPECT_TRUE(run_check_groups(groups, collect()));
    EXPECT_FALSE(std::filesystem::exists(self_test / "engine-77"));
    EXPECT_FALSE(std::filesystem::exists(self_test / ("probe-" + std::to_string(current_process_id()))));
    EXPECT_TRUE(std::filesystem::exists(self_test / "Holiday 2024" / "beach.jpg"));
    EXPECT_TRUE(std::filesystem::exists(self_test / "notes-12")) << "a file, not a run's folder";
}

TEST(TestFolderName, OnlyTheShapeTheRunsGive) {
    for (const char* name : {"engine-1", "snapshot-4242", "captures-123456789"}) EXPECT_TRUE(is_test_folder_name(name)) << name;
    for (const char* name : {"", "-1", "engine-", "engine", "Engine-1", "engine-1a", "my engine-1", "engine-1-2",
                             "2024-1", "..-1"})
        EXPECT_FALSE(is_test_folder_name(name)) << name;
}

TEST(SampleItem, FieldsFollowTheSample) {
    const ClipItem text = make_sample_item("x", "\n\n  hello\r\n  world", 7, false, 99, false);
    EXPECT_EQ(text.kind, "text");
    EXPECT_EQ(text.chars, 18u);
    EXPECT_EQ(text.lines, 4u);
    EXPECT_EQ(text.pinned_at, 0) << "a pin time only counts when pinned";
    EXPECT_EQ(text.copied, 7);
    EXPECT_EQ(text.times, 1u);
    EXPECT_EQ(text.source, "Notepad");
    EXPECT_EQ(text.width, 0u);

    const ClipItem picture = make_sample_item("i", "", 20, true, 200, true);
    EXPECT_EQ(picture.kind, "image");
    EXPECT_EQ(picture.chars, 0u);
    EXPECT_EQ(picture.lines, 1u);
    EXPECT_EQ(picture.width, 800u);
    EXPECT_EQ(picture.height, 600u);
    EXPECT_EQ(picture.pinned_at, 200);
    EXPECT_FALSE(picture.image);
    EXPECT_FALSE(picture.thumb);
}

TEST(SampleItem, LinesAndCharacters) {
    struct Case {
        std::string_view text;
        std::size_t lines;
        std::size_t chars;
    };
    for (const Case& c : {Case{"", 1, 0}, Case{"a", 1, 1}, Case{"a\n", 1, 2}, Case{"a\nb", 2, 3},
                          Case{"\n", 1, 1}, Case{"a\r\nb\r\n", 2, 6}, Case{"café", 1, 4}}) {
        const ClipItem item = make_sample_item("x", c.text, 0, false, 0, false);
        EXPECT_EQ(item.lines, c.lines) << c.text;
        EXPECT_EQ(item.chars, c.chars) << c.text;
    }
}

}  // namespace
}  // namespace tavrin
