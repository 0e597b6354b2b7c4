/*
 * Pins how plan_launch turns an argument vector into a LaunchPlan: the mode first, then the values
 * that go with it. Two tables, one for the mode and one for the process id to wait for, each feed
 * a parameterised test that makes one call per row; the plain tests cover the probe, capture,
 * snapshot and background fields. Every check looks only at the returned plan, so the tests share
 * no changing state and can run in any order. Element 0 stands for the program path, and the
 * tables fix that --version is found there while --wait-pid= is not.
 */
#include "entry/main/args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

using Args = std::vector<std::string>;

// One row of the mode table. The name becomes the end of the test's name, so it must be unique in
// its table and hold only letters, digits and underscores, or gtest rejects the suite.
struct ModeCase {
    const char* name;
    Args args;
    LaunchMode mode;
};

class LaunchModeTest : public ::testing::TestWithParam<ModeCase> {};

// The rows together fix the order: --version, --self-test, --probe, --test-capture, and otherwise
// a start. A flag that needs a value but stands last counts as absent, so {kExe, "--test-capture",
// "d", "--probe"} falls through to TestCapture.
TEST_P(LaunchModeTest, ChoosesTheFirstRuleThatApplies) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(plan_launch(c.args).mode, c.mode);
}

const char* kExe = "C:\\Program Files\\Tavrin\\Clipboard Manager.exe";

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchModeTest,
    ::testing::Values(
        ModeCase{"no_arguments", {kExe}, LaunchMode::Start},
        ModeCase{"empty_vector", {}, LaunchMode::Start},
        ModeCase{"version_after_self_test", {kExe, "--self-test", "--version"}, LaunchMode::Version},
        ModeCase{"version_anywhere", {kExe, "--probe", "a.mp4", "--version"}, LaunchMode::Version},
        ModeCase{"version_as_probe_value_still_counts", {kExe, "--probe", "--version"}, LaunchMode::Version},
        ModeCase{"capital_version_ignored", {kExe, "--Version"}, LaunchMode::Start},
        ModeCase{"version_prefix_not_whole", {kExe, "--version2"}, LaunchMode::Start},
        ModeCase{"version_with_equals_ignored", {kExe, "--version="}, LaunchMode::Start},
        ModeCase{"program_path_is_searched", {"--version"}, LaunchMode::Version},
        ModeCase{"self_test_beats_probe_and_capture",
                 {kExe, "--probe", "v.mp4", "--test-capture", "dir", "--self-test"}, LaunchMode::SelfTest},
        ModeCase{"probe_beats_capture", {kExe, "--test-capture", "dir", "--probe", "v.mp4"}, LaunchMode::Probe},
        ModeCase{"probe_last_is_absent", {kExe, "--probe"}, LaunchMode::Start},
        ModeCase{"probe_last_falls_to_capture", {kExe, "--test-capture", "d", "--probe"}, LaunchMode::TestCapture},
        ModeCase{"capture_last_is_absent", {kExe, "--test-capture"}, LaunchMode::Start},
        ModeCase{"snapshot_is_a_start", {kExe, "--snapshot", "shots"}, LaunchMode::Start}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchPlanTest, ProbeTakesTheArgumentAfterTheFirstOccurrence) {
    // The two flags are looked up separately: the first --probe is at index 1 and takes index 2,
    // the first --frame is at index 2 and takes index 3. Taking a value doesn't use the argument
    // up, and "b.mp4" is ignored.
    LaunchPlan p = plan_launch({kExe, "--probe", "--frame", "--probe", "b.mp4"});
    ASSERT_EQ(p.mode, LaunchMode::Probe);
    EXPECT_EQ(p.probe_video, "--frame");  // a value may look like a flag
    // "--frame" is followed by "--probe", which is therefore its value.
    ASSERT_TRUE(p.probe_frame.has_value());
    EXPECT_EQ(*p.probe_frame, "--probe");
}

// The frame is optional: a --frame without a value leaves it empty and the mode stays Probe. It
// may also stand before --probe.
TEST(LaunchPlanTest, FrameFileRules) {
    struct Case {
        Args args;
        std::optional<std::string> frame;
    } cases[] = {
        {{kExe, "--probe", "v.mp4"}, std::nullopt},
        {{kExe, "--probe", "v.mp4", "--frame"}, std::nullopt},
        {{kExe, "--probe", "v.mp4", "--frame", "one.png", "--frame", "two.png"}, "one.png"},
        {{kExe, "--frame", "first.png", "--probe", "v.mp4"}, "first.png"},
    };
    for (const Case& c : cases) {
        LaunchPlan p = plan_launch(c.args);
        ASSERT_EQ(p.mode, LaunchMode::Probe);
        EXPECT_EQ(p.probe_video, "v.mp4");
        // The rows share this line, so the printed arguments tell which one failed.
        EXPECT_EQ(p.probe_frame, c.frame) << testing::PrintToString(c.args);
    }
}

TEST(LaunchPlanTest, TestCaptureFolderAndKeepAnywhere) {
    LaunchPlan p = plan_launch({kExe, "--keep", "--test-capture", "C:\\tmp\\cap"});
    ASSERT_EQ(p.mode, LaunchMode::TestCapture);
    EXPECT_EQ(p.capture_folder, "C:\\tmp\\cap");
    EXPECT_TRUE(p.capture_keep);

    // Flags are matched by case, so "--KEEP" doesn't count.
    p = plan_launch({kExe, "--test-capture", "x", "--KEEP"});
    EXPECT_FALSE(p.capture_keep);
    // "--keep" consumed as the folder is still an argument that is "--keep".
    p = plan_launch({kExe, "--test-capture", "--keep"});
    EXPECT_EQ(p.capture_folder, "--keep");
    EXPECT_TRUE(p.capture_keep);
}

TEST(LaunchPlanTest, StartFlags) {
    LaunchPlan p = plan_launch({kExe, "--background"});
    EXPECT_EQ(p.mode, LaunchMode::Start);
    EXPECT_TRUE(p.background);
    EXPECT_FALSE(p.snapshot_folder);
    EXPECT_FALSE(p.snapshot_named);

    // The first folder wins here too. snapshot_named is kept apart from the folder because it
    // records the flag even when no value follows.
    p = plan_launch({kExe, "--snapshot", "out dir", "--snapshot", "other"});
    EXPECT_EQ(p.snapshot_folder, std::optional<std::string>("out dir"));
    EXPECT_TRUE(p.snapshot_named);
    EXPECT_FALSE(p.background);

    // Without a value: a normal start whose errors still go to standard output.
    p = plan_launch({kExe, "--snapshot"});
    EXPECT_FALSE(p.snapshot_folder);
    EXPECT_TRUE(p.snapshot_named);
}

struct WaitCase {
    const char* name;
    Args args;
    // Empty means no wait. It differs from a held 0, which the row "zero" expects.
    std::optional<std::uint32_t> pid;
};

class WaitPidTest : public ::testing::TestWithParam<WaitCase> {};

// The mode is checked as well, since a wait argument, good or bad, must leave a normal start.
TEST_P(WaitPidTest, FirstMatchingArgumentDecides) {
    const WaitCase& c = GetParam();
    LaunchPlan p = plan_launch(c.args);
    EXPECT_EQ(p.mode, LaunchMode::Start);
    EXPECT_EQ(p.wait_pid, c.pid);
}

// The value must be a whole decimal number that fits 32 bits, with at most one plus sign:
// 4294967295 passes, while 4294967296 gives no id instead of wrapping to 0. Leading zeros don't
// mean octal, so "0042" is 42.
INSTANTIATE_TEST_SUITE_P(
    Table, WaitPidTest,
    ::testing::Values(
        WaitCase{"none", {kExe}, std::nullopt},
        WaitCase{"plain", {kExe, "--wait-pid=1234"}, 1234u},
        WaitCase{"plus_sign", {kExe, "--wait-pid=+42"}, 42u},
        WaitCase{"leading_zeros", {kExe, "--wait-pid=0042"}, 42u},
        WaitCase{"zero", {kExe, "--wait-pid=0"}, 0u},
        WaitCase{"max", {kExe, "--wait-pid=4294967295"}, 4294967295u},
        WaitCase{"too_large", {kExe, "--wait-pid=4294967296"}, std::nullopt},
        WaitCase{"huge", {kExe, "--wait-pid=99999999999999999999999999"}, std::nullopt},
        WaitCase{"empty", {kExe, "--wait-pid="}, std::nullopt},
        WaitCase{"lone_plus", {kExe, "--wait-pid=+"}, std::nullopt},
        WaitCase{"lone_minus", {kExe, "--wait-pid=-"}, std::nullopt},
        WaitCase{"negative", {kExe, "--wait-pid=-1"}, std::nullopt},
        WaitCase{"double_plus", {kExe, "--wait-pid=++1"}, std::nullopt},
        WaitCase{"trailing_letter", {kExe, "--wait-pid=42x"}, std::nullopt},
        WaitCase{"space", {kExe, "--wait-pid= 42"}, std::nullopt},
        WaitCase{"first_bad_disables_later_good", {kExe, "--wait-pid=x", "--wait-pid=42"}, std::nullopt},
        WaitCase{"first_good_wins", {kExe, "--wait-pid=7", "--wait-pid=42"}, 7u},
        WaitCase{"program_path_never_counts", {"--wait-pid=5", "--wait-pid=6"}, 6u},
        WaitCase{"program_path_alone", {"--wait-pid=5"}, std::nullopt},
        WaitCase{"case_sensitive_prefix", {kExe, "--WAIT-PID=5"}, std::nullopt},
        WaitCase{"as_value_of_snapshot", {kExe, "--snapshot", "--wait-pid=9"}, 9u}),
    [](const auto& info) { return std::string(info.param.name); });

// The id 5 is valid and would be kept in a start, so it is the mode that drops it.
TEST(LaunchPlanTest, ConsoleModesNeverWait) {
    EXPECT_FALSE(plan_launch({kExe, "--wait-pid=5", "--version"}).wait_pid);
    EXPECT_FALSE(plan_launch({kExe, "--wait-pid=5", "--self-test"}).wait_pid);
}

}  // namespace
}  // namespace tavrin
