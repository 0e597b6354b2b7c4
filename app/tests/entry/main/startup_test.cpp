// The start-up rules that don't need Windows: which pasteboard, the texts it writes, the
// first-run sign-in entry and the snapshot folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "entry/main/startup.hpp"
#include "platform/folders/folders.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(UsesTestPasteboard, NeedsANonEmptyDataFolderAndTheFixtureVariable) {
    struct Case {
        std::optional<std::string> data;
        bool fixture;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, true, false}, {"", true, false},   {"C:\\d", true, true},
        {"C:\\d", false, false},     {std::nullopt, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uses_test_pasteboard(c.data, c.fixture), c.expected) << c.data.value_or("<unset>") << c.fixture;
}

TEST(UsesTestPasteboard, ReadsTheEnvironmentAndCountsAnEmptyFixtureValue) {
    ScopedEnvVar data(std::string(kDataDirVar), std::string("/tmp/tavrin-startup-data"));
    {
        ScopedEnvVar fixture(std::string(kFixtureVar), std::string(""));
        EXPECT_TRUE(uses_test_pasteboard());
    }
    {
        ScopedEnvVar fixture(std::string(kFixtureVar), std::nullopt);
        EXPECT_FALSE(uses_test_pasteboard());
    }
    ScopedEnvVar empty_data(std::string(kDataDirVar), std::string(""));
    ScopedEnvVar fixture(std::string(kFixtureVar), std::string("1"));
    EXPECT_FALSE(uses_test_pasteboard());
}

TEST(StartTexts, AreTheProgramsOwnWording) {
    EXPECT_EQ(previous_copy_wait_line(42, true), "waited for the previous copy (42) to quit: it quit");
    EXPECT_EQ(previous_copy_wait_line(4294967295u, false),
              "waited for the previous copy (4294967295) to quit: timed out");
    EXPECT_EQ(single_instance_mutex_name("Tavrin.ClipboardManager.0123456789abcdef"),
              "Local\\Tavrin.ClipboardManager.0123456789abcdef");
    EXPECT_EQ(start_error_log_line("No engine"), "couldn't start: No engine");
    EXPECT_EQ(start_error_console_line("No engine"), "snapshot: No engine\n");
    EXPECT_EQ(start_error_box_text("No engine"), "Tavrin Clipboard Manager couldn't start: No engine");
    EXPECT_EQ(started_line(), "started 1.0.2 (202612100745)");
    EXPECT_EQ(folder_not_made_text("X:\\shots", "Access is denied. (os error 5)"),
              "X:\\shots can't be made (Access is denied. (os error 5))");
}

// A start stopped by the data folder names it, and says when CLIPBOARD_MANAGER_DATA_DIR chose it.
TEST(StartupTexts, ADataFolderThatStopsTheStartIsNamed) {
    const std::string error = "The history's picture folder D:\\Mine\\images can't be made: Access is denied.";
    EXPECT_EQ(data_folder_start_error(error, "D:\\Mine", true),
              "The history's picture folder D:\\Mine\\images can't be made: Access is denied. The data folder "
              "D:\\Mine was chosen with CLIPBOARD_MANAGER_DATA_DIR.");
    EXPECT_EQ(data_folder_start_error("The history's picture folder C:\\A\\images is a link to another place; the "
                                      "history keeps its pictures only in a plain folder",
                                      "C:\\A", false),
              "The history's picture folder C:\\A\\images is a link to another place; the history keeps its "
              "pictures only in a plain folder. The data folder is C:\\A.");
}

TEST(SignInOnce, OnlyOnTheFirstRunWithoutAnOverride) {
    struct Case {
        bool login_set_up;
        bool overridden;
        bool expect_call;
    };
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        Prefs prefs;
        prefs.login_set_up = c.login_set_up;
        int sign_ins = 0;
        std::optional<Prefs> saved;
        const bool did = set_up_sign_in_once(prefs, c.overridden, [&] { ++sign_ins; },
                                             [&](const Prefs& p) { saved = p; });
        EXPECT_EQ(did, c.expect_call);
        EXPECT_EQ(sign_ins, c.expect_call ? 1 : 0);
        EXPECT_EQ(saved.has_value(), c.expect_call);
        if (saved) {
            EXPECT_TRUE(saved->login_set_up);
        }
        EXPECT_EQ(prefs.login_set_up, c.login_set_up || c.expect_call);
    }
}

TEST(SignInOnce, ASecondRunAfterTheFirstDoesNothing) {
    Prefs prefs;
    int sign_ins = 0;
    auto run = [&] { return set_up_sign_in_once(prefs, false, [&] { ++sign_ins; }, [](const Prefs&) {}); };
    EXPECT_TRUE(run());
    EXPECT_FALSE(run());
    EXPECT_EQ(sign_ins, 1);
}

class SnapshotFolder : public ::testing::Test {
protected:
    testing::ScratchDir scratch_{"snapfolder"};
    const fs::path& dir_ = scratch_.path();
};

TEST_F(SnapshotFolder, MadeWithItsParentsAndFineWhenItExists) {
    const std::string folder = path_to_utf8(dir_ / "a" / "Bilder ä");
    EXPECT_TRUE(make_snapshot_folder(folder).ok());
    EXPECT_TRUE(fs::is_directory(path_from_utf8(folder)));
    EXPECT_TRUE(make_snapshot_folder(folder).ok());
}

TEST_F(SnapshotFolder, AFileInTheWayIsReportedWithTheFolderAsWritten) {
    std::ofstream(dir_ / "file") << "x";
    for (const auto& folder : {path_to_utf8(dir_ / "file"), path_to_utf8(dir_ / "file" / "below")}) {
        auto made = make_snapshot_folder(folder);
        ASSERT_FALSE(made.ok()) << folder;
        EXPECT_TRUE(made.error().starts_with(folder + " can't be made (")) << made.error();
        EXPECT_TRUE(made.error().ends_with(")")) << made.error();
        EXPECT_GT(made.error().size(), folder.size() + 17) << "has the system's text";
    }
}

// The single-instance step over a scripted name and clock: what each take finds, from a time on.
class SingleInstanceClaim : public ::testing::Test {
protected:
    struct Phase {
        std::chrono::milliseconds from;
        NameTake take;
        bool window = false;  // the holder's window answers
        bool asks = false;    // the holder quits and asks the user
        bool in_front = false;  // and answers that its question came to the front
        bool hung = false;      // its window asks but no longer answers
    };

    InstanceSteps steps() {
        InstanceSteps s;
        s.take = [this] {
            ++takes_;
            return NameAnswer{phase().take, phase().take == NameTake::failed ? "Access is denied. (os error 5)" : ""};
        };
        s.tell_running_copy = [this] {
            ++tells_;
            return phase().window;
        };
        s.running_copy_asks = [this] {
            if (!phase().asks) return AskingCopy::none;
            return phase().hung ? AskingCopy::hung : AskingCopy::answers;
        };
        s.bring_question_forward = [this] {
            ++brought_;
            return phase().asks && phase().in_front;
        };
        s.pause = [this](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause, kInstancePoll);
            now_ += pause;
        };
        s.clock = [this] { return now_; };
        s.log = [this](std::string_view line) { logged_.emplace_back(line); };
        return s;
    }

    const Phase& phase() const {
        const Phase* current = &phases_.front();
        for (const Phase& p : phases_) {
            if (p.from <= now_) current = &p;
        }
        return *current;
    }

    std::vector<Phase> phases_;
    std::chrono::milliseconds now_{0};
    int takes_ = 0;
    int tells_ = 0;
    int brought_ = 0;
    std::vector<std::string> logged_;
};

constexpr std::string_view kName = "Local\\Tavrin.ClipboardManager";

TEST_F(SingleInstanceClaim, AFreeNameIsOurs) {
    phases_ = {{std::chrono::milliseconds{0}, NameTake::ours}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::ours);
    EXPECT_EQ(tells_, 0);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(SingleInstanceClaim, ARunningCopyIsToldAtOnceOrWhenItsWindowAppears) {
    using namespace std::chrono_literals;
    phases_ = {{0ms, NameTake::held, true}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::told_running_copy);
    EXPECT_EQ(now_, 0ms);
    // A copy that is still starting has the name before its window.
    phases_ = {{0ms, NameTake::held, false}, {3s, NameTake::held, true}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::told_running_copy);
    EXPECT_EQ(now_, 3s);
    // A holder that quits meanwhile leaves the name to this copy.
    now_ = 0ms;
    phases_ = {{0ms, NameTake::held, false}, {2s, NameTake::ours}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::ours);
}

// Neither a name held by a process that never answers nor a name that can't be made ends the
// start silently: both are start-up errors, which the user is shown.
TEST_F(SingleInstanceClaim, NoSilentExit) {
    using namespace std::chrono_literals;
    phases_ = {{0ms, NameTake::held, false}};
    auto held = claim_single_instance(kName, false, steps());
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error(),
              "another process holds its single-instance name (Local\\Tavrin.ClipboardManager) and doesn't answer. If "
              "an earlier copy is stuck, end it in Task Manager, then start again");
    EXPECT_EQ(now_, kRunningCopyAnswerWait);

    now_ = 0ms;
    phases_ = {{0ms, NameTake::failed, false}};
    auto failed = claim_single_instance(kName, false, steps());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "its single-instance name (Local\\Tavrin.ClipboardManager) can't be made (Access is denied. (os error 5))");
    // A copy that answers is still told, even when the name couldn't be made.
    now_ = 0ms;
    phases_ = {{0ms, NameTake::failed, true}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::told_running_copy);
}

// After "Restart to Update" the copy that installed may quit long after the 20 s wait (a recording
// ends first): its name is waited for, not told to show its history, and this copy then starts.
TEST_F(SingleInstanceClaim, AfterAnUpdateTheQuittingCopysNameIsWaitedFor) {
    using namespace std::chrono_literals;
    phases_ = {{0ms, NameTake::held, true}, {40s, NameTake::ours}};
    EXPECT_EQ(claim_single_instance(kName, true, steps()).value(), InstanceOutcome::ours);
    EXPECT_EQ(tells_, 0);
    EXPECT_EQ(now_, 40s);
    EXPECT_EQ(logged_, (std::vector<std::string>{
                           "the previous copy still holds Local\\Tavrin.ClipboardManager; waiting for it to quit",
                           "the previous copy let go of Local\\Tavrin.ClipboardManager after 40 s",
                       }));

    // A holder that never lets go is, in the end, told like any running copy.
    now_ = 0ms;
    logged_.clear();
    phases_ = {{0ms, NameTake::held, true}};
    EXPECT_EQ(claim_single_instance(kName, true, steps()).value(), InstanceOutcome::told_running_copy);
    EXPECT_EQ(now_, kPreviousCopyNameWait);
    EXPECT_EQ(logged_.back(), "the previous copy still held Local\\Tavrin.ClipboardManager after 180 s");
    EXPECT_GT(kPreviousCopyNameWait, 15s + kPreviousCopyWait);
}

// A copy that quits holds the name while it asks the user what to do with what it couldn't save,
// however long that takes: a start brings the question to the front and ends, or, when the question
// was just answered, waits for the name like any quitting copy's; it never says the copy doesn't
// answer. The waits count from the question's end.
TEST_F(SingleInstanceClaim, ACopyThatAsksBeforeItQuitsHasItsQuestionBroughtForward) {
    using namespace std::chrono_literals;
    phases_ = {{0ms, NameTake::held, false, true, true}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::question_in_front);
    EXPECT_EQ(now_, 0ms);
    EXPECT_EQ(tells_, 0);
    EXPECT_EQ(brought_, 1);

    // Its question answered as the start came (Try Again's next question, or the quit going on).
    now_ = 0ms;
    phases_ = {{0ms, NameTake::held, false, true, false}, {10min, NameTake::held}, {10min + 2s, NameTake::ours}};
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::ours);
    phases_ = {{0ms, NameTake::held, false, true, false}, {10min, NameTake::held, false, true, true}};
    now_ = 0ms;
    EXPECT_EQ(claim_single_instance(kName, false, steps()).value(), InstanceOutcome::question_in_front);
    EXPECT_EQ(now_, 10min);

    // A quit that hangs after its question is told as any holder that doesn't answer, its time counted
    // from the question's end.
    now_ = 0ms;
    phases_ = {{0ms, NameTake::held, false, true, false}, {10min, NameTake::held}};
    auto stuck = claim_single_instance(kName, false, steps());
    ASSERT_FALSE(stuck);
    EXPECT_TRUE(stuck.error().starts_with("another process holds its single-instance name")) << stuck.error();
    EXPECT_GE(now_, 10min + kRunningCopyAnswerWait - kInstancePoll);
    EXPECT_LE(now_, 10min + kRunningCopyAnswerWait);
}

// A copy whose window stopped answering while it asks (its shell thread stuck) is no copy that asks:
// a start is not held up forever, unseen, but says the copy doesn't answer, after an update too.
TEST_F(SingleInstanceClaim, ACopyThatAsksButHangsIsToldAsOneThatDoesntAnswer) {
    using namespace std::chrono_literals;
    for (const bool after_update : {false, true}) {
        now_ = 0ms;
        brought_ = 0;
        phases_ = {{0ms, NameTake::held, false, true, true, true}};
        auto stuck = claim_single_instance(kName, after_update, steps());
        ASSERT_FALSE(stuck) << after_update;
        EXPECT_TRUE(stuck.error().starts_with("another process holds its single-instance name")) << stuck.error();
        EXPECT_EQ(now_, after_update ? kPreviousCopyNameWait + kRunningCopyAnswerWait : kRunningCopyAnswerWait);
        EXPECT_EQ(brought_, 0) << "a hung window isn't sent to";
    }
}

// After an update the copy that installed it may ask before it quits: this copy waits for the answer
// (never ending the start nobody else makes), then for the name.
TEST_F(SingleInstanceClaim, AfterAnUpdateAQuestionOfTheQuittingCopyIsWaitedFor) {
    using namespace std::chrono_literals;
    phases_ = {{0ms, NameTake::held, false, true, true}, {10min, NameTake::held}, {10min + 3s, NameTake::ours}};
    EXPECT_EQ(claim_single_instance(kName, true, steps()).value(), InstanceOutcome::ours);
    EXPECT_EQ(brought_, 0);
    EXPECT_EQ(tells_, 0);
    EXPECT_EQ(now_, 10min + 3s);
    EXPECT_EQ(logged_, (std::vector<std::string>{
                           "the previous copy still holds Local\\Tavrin.ClipboardManager and asks what to do with the "
                           "history it couldn't save; waiting for the answer",
                           "the previous copy still holds Local\\Tavrin.ClipboardManager; waiting for it to quit",
                           "the previous copy let go of Local\\Tavrin.ClipboardManager after 603 s",
                       }));
}

TEST(CacheLockName, OneNamePerFolderText) {
    const std::string a = cache_lock_name("C:\\USERS\\ANNA\\APPDATA\\LOCAL\\TAVRIN\\CLIPBOARD MANAGER");
    EXPECT_TRUE(a.starts_with("Local\\Tavrin.ClipboardManager.Cache.")) << a;
    EXPECT_EQ(a.size(), std::string("Local\\Tavrin.ClipboardManager.Cache.").size() + 16);
    EXPECT_EQ(a, cache_lock_name("C:\\USERS\\ANNA\\APPDATA\\LOCAL\\TAVRIN\\CLIPBOARD MANAGER"));
    EXPECT_NE(a, cache_lock_name("C:\\USERS\\BEN\\APPDATA\\LOCAL\\TAVRIN\\CLIPBOARD MANAGER"));
}

}  // namespace
}  // namespace tavrin
