// Every group of checks passes against the program's own rules, prints its header first and the
// number of checks its rules ask for, and cleans up the folders it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/selftest.hpp"
#include "entry/selftest/updater_samples.hpp"
#include "features/updater/download_check.hpp"
#include "platform/version/version.hpp"
#include "selftest_fixture.hpp"

namespace tavrin {
namespace {

using testing::SelfTestRunTest;

struct GroupCase {
    const char* name;
    CheckGroup group;
    std::vector<std::string> headers;
    std::uint64_t checks;
};

class CheckGroupsTest : public SelfTestRunTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(CheckGroupsTest, AllPassOnThisBuild) {
    const GroupCase& c = GetParam();
    CheckRun run{SelfTestTally{}, collect()};
    c.group(run);
    const auto printed = lines();
    for (const std::string& line : printed) EXPECT_FALSE(line.starts_with("FAIL")) << line;
    std::vector<std::string> headers;
    for (const std::string& line : printed)
        if (line.starts_with("-- ")) headers.push_back(line.substr(3));
    EXPECT_EQ(headers, c.headers);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), "-- " + c.headers.front());
    EXPECT_EQ(run.tally, (SelfTestTally{c.checks, 0}));
    EXPECT_EQ(printed.size(), c.checks + c.headers.size());
    // Only the "probe" folder stays for the end of the run.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cache_ / "SelfTest", ec))
        EXPECT_TRUE(entry.path().filename().string().starts_with("probe-")) << entry.path();
}

// The groups that build on every platform; "Windows" runs in the Windows tests.
INSTANTIATE_TEST_SUITE_P(Portable, CheckGroupsTest,
                         ::testing::Values(GroupCase{"TestData", run_test_data_checks, {"Test data"}, 1},
                                           GroupCase{"ListRules", run_list_rule_checks, {"List rules"}, 10},
                                           GroupCase{"Shortcuts", run_shortcut_checks, {"Shortcuts"}, 27},
                                           GroupCase{"Preferences", run_preference_checks, {"Preferences"}, 13},
                                           GroupCase{"Placement", run_placement_checks, {"Window placement"}, 4},
                                           GroupCase{"List", run_list_checks, {"List"}, 3},
                                           GroupCase{"Tray", run_tray_checks, {"Tray and clipboard formats"}, 6},
                                           GroupCase{"Screenshots", run_screenshot_checks, {"Screenshots"}, 6},
                                           GroupCase{"Recording", run_recording_checks, {"Recording maths"}, 9},
                                           GroupCase{"Thumbnail", run_thumbnail_checks, {"Thumbnail"}, 7},
                                           GroupCase{"Engine",
                                                     run_engine_checks,
                                                     {"Windows clipboard formats", "Engine on the fixture clipboard"},
                                                     29}),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Off Windows there is no version resource to read, so the two rules that need one fail there;
// every other rule of the group holds for any program file.
TEST_F(SelfTestRunTest, UpdaterRulesHoldOnAnyProgramFile) {
    CheckRun run{SelfTestTally{}, collect()};
    run_updater_checks(run, ProgramFile{cache_ / "program.exe", std::string(4096, 'p')});
    std::vector<std::string> failed;
    for (const std::string& line : lines())
        if (line.starts_with("FAIL  ")) failed.push_back(line);
    EXPECT_EQ(lines().front(), "-- Updates");
    EXPECT_EQ(run.tally.passed + run.tally.failed, 26u);
    ASSERT_EQ(failed.size(), 2u) << ::testing::PrintToString(lines());
    // The expected text is the build's own version and build, whatever they are.
    EXPECT_EQ(failed[0], "FAIL  this exe\u2019s version resource reads back nothing, expected " + version_text());
    EXPECT_TRUE(failed[1].starts_with("FAIL  the exe check takes the announced version refused: Archive error: \""));
}

TEST(UpdaterSamples, EveryRunSignsWithAKeyOfItsOwn) {
    const SignedReleaseSample first = signed_release_sample("program");
    const SignedReleaseSample second = signed_release_sample("program");
    EXPECT_NE(first.public_key, second.public_key);
    EXPECT_TRUE(verify_download(first.zip, first.manifest, first.public_key).ok());
    EXPECT_TRUE(verify_download(second.zip, second.manifest, second.public_key).ok());
    const auto crossed = verify_download(first.zip, first.manifest, second.public_key);
    ASSERT_FALSE(crossed.ok());
    EXPECT_EQ(crossed.error().kind, UpdateErrorKind::Signature);
}

}  // namespace
}  // namespace tavrin
