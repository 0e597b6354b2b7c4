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

// Calls the printing functions directly, without run_check_groups, so no group and no clean-up
// takes part. It compares printed_ rather than lines(), because lines() strips the line feed that
// each printed line must end with.
TEST_F(SelfTestRunTest, LinesAreWrittenAsTheTemplatesSay) {
    CheckRun run{SelfTestTally{}, collect()};
    print_group_header(run, "Shortcuts");
    report_check(run, "named keys", true, "ignored when passed");
    // Without a detail the space after the name is still written, giving "count labels " before
    // the line feed. Whoever parses a FAIL line can therefore look for the name followed by a
    // space.
    report_check(run, "count labels", false);
    report_check(run, "feed url", false, "https://x/apps");
    print_summary(run.write, "Capture test", run.tally);
    EXPECT_EQ(printed_, (std::vector<std::string>{"-- Shortcuts\n", "ok    named keys\n", "FAIL  count labels \n",
                                                  "FAIL  feed url https://x/apps\n",
                                                  "Capture test: 1 passed, 2 failed\n"}));
    // The three report_check calls make one pass and two failures; the header and the summary
    // count for nothing.
    EXPECT_EQ(run.tally, (SelfTestTally{1, 2}));
}

void passing_group(CheckRun& run) {
    print_group_header(run, "First");
    // Leaves a file inside, so the run has to remove a folder that isn't empty. The temporary
    // stream closes at the end of this statement; Windows would normally refuse to delete a file
    // that is still open.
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
    // One tally runs through both groups: a pass from the first and one from the second make 2,
    // beside the single failure.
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

TEST_F(SelfTestRunTest, TheRunRemovesItsFoldersButNothingElseOfTheCache) {
    std::filesystem::create_directories(cache_ / "SelfTest" / ("probe-" + std::to_string(current_process_id())));
    std::filesystem::create_directories(cache_ / "Updates");
    std::ofstream(cache_ / "Updates" / "Tavrin Clipboard Manager.exe") << "staged";
    const std::array<CheckGroup, 1> groups{passing_group};
    EXPECT_TRUE(run_check_groups(groups, collect()));
    EXPECT_FALSE(std::filesystem::exists(cache_ / "SelfTest"));
    EXPECT_TRUE(std::filesystem::exists(cache_ / "Updates" / "Tavrin Clipboard Manager.exe"));
}

// The cache folder may be the user's (CLIPBOARD_MANAGER_CACHE_DIR): a SelfTest folder there keeps
// whatever this run didn't make, also a folder of another run or of a snapshot still working.
TEST_F(SelfTestRunTest, TheRunRemovesOnlyItsOwnFoldersInTheSelfTestFolder) {
    const std::filesystem::path self_test = cache_ / "SelfTest";
    const std::string pid = std::to_string(current_process_id());
    // The group run below makes only a probe folder, so this one and the next can go only because
    // their names match: the clean-up goes by name, not by a record of what was made. The inner
    // folder makes the removal recursive.
    std::filesystem::create_directories(self_test / ("engine-" + pid) / "inner");
    std::filesystem::create_directories(self_test / ("captures-" + pid));
    // Near misses: a known word with another id, then words that aren't the self-test's, with this
    // id or without it.
    const std::vector<std::string> others = {"engine-77", "snapshot-" + pid, "photos-2024", "photos-" + pid};
    for (const std::string& other : others) std::filesystem::create_directories(self_test / other);
    std::filesystem::create_directories(self_test / "Holiday 2024");
    std::ofstream(self_test / "Holiday 2024" / "beach.jpg") << "mine";
    std::ofstream(self_test / ("probe-" + pid + "x")) << "mine";
    const std::array<CheckGroup, 1> groups{passing_group};
    EXPECT_TRUE(run_check_groups(groups, collect()));
    EXPECT_FALSE(std::filesystem::exists(self_test / ("engine-" + pid)));
    EXPECT_FALSE(std::filesystem::exists(self_test / ("captures-" + pid)));
    for (const std::string& other : others) EXPECT_TRUE(std::filesystem::is_directory(self_test / other)) << other;
    EXPECT_TRUE(std::filesystem::exists(self_test / "Holiday 2024" / "beach.jpg"));
    EXPECT_TRUE(std::filesystem::exists(self_test / ("probe-" + pid + "x")));
}

TEST(RunFolderName, OnlyTheSelfTestsNamesWithThisRunsId) {
    for (const char* name : {"engine-42", "captures-42", "probe-42", "prefs-42"})
        EXPECT_TRUE(is_run_folder_name(name, 42)) << name;
    // The whole name must be word, hyphen and id, compared as text: "engine-042" fails although
    // 042 is the number 42. A capital letter, a missing part or anything extra before or after
    // fails too.
    for (const char* name : {"", "-42", "engine-", "engine", "Engine-42", "engine-42a", "engine-43", "engine-042",
                             "snapshot-42", "photos-42", "my engine-42", "engine-42-42"})
        EXPECT_FALSE(is_run_folder_name(name, 42)) << name;
}

TEST(SampleItem, FieldsFollowTheSample) {
    const ClipItem text = make_sample_item("x", "\n\n  hello\r\n  world", 7, false, 99, false);
    EXPECT_EQ(text.kind, "text");
    // 2 line feeds, 2 spaces, 5 letters, CR and LF, 2 spaces and 5 letters make 18.
    EXPECT_EQ(text.chars, 18u);
    // The blank lines at the start count too: two empty ones, hello and world. CR LF ends one
    // line, not two.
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
    // The kind says image, but the sample carries no picture or thumbnail data, only a size.
    EXPECT_FALSE(picture.image);
    EXPECT_FALSE(picture.thumb);
}

TEST(SampleItem, LinesAndCharacters) {
    struct Case {
        std::string_view text;
        std::size_t lines;
        std::size_t chars;
    };
    // A final line feed ends a line without starting another: "a\nb" has 2 lines, "a\n" only 1,
    // and empty text still has 1. CR and LF each count as a character, while "café" is 4
    // characters, not its 5 bytes in UTF-8.
    for (const Case& c : {Case{"", 1, 0}, Case{"a", 1, 1}, Case{"a\n", 1, 2}, Case{"a\nb", 2, 3},
                          Case{"\n", 1, 1}, Case{"a\r\nb\r\n", 2, 6}, Case{"café", 1, 4}}) {
        const ClipItem item = make_sample_item("x", c.text, 0, false, 0, false);
        EXPECT_EQ(item.lines, c.lines) << c.text;
        EXPECT_EQ(item.chars, c.chars) << c.text;
    }
}

}  // namespace
}  // namespace tavrin
