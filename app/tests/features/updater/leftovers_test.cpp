// The leftovers of an update beside the program: ".new" and ".old", and the retry loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "features/updater/leftovers.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Checks the cleanup an update needs beside the program, with waiting, logging and the retry
// thread replaced by recorders. The loop tests run on FakeSteps, which touches no files, so only
// its counts of pauses and tries matter. The ProgramLeftovers tests work on real files in a
// scratch directory and inject a ".old" that resists. Together they fix three outcomes for ".old":
// removed at once, handed to the retry callback, or, when the program file is missing, renamed
// back into its place.
TEST(PathWithSuffix, AppendsToTheWholeName) {
    EXPECT_EQ(path_to_utf8(path_with_suffix(path_from_utf8("dir/App.exe"), ".old")), "dir/App.exe.old");
    EXPECT_EQ(path_to_utf8(path_with_suffix(path_from_utf8("dir/Zwischenablage ä.exe"), ".new")),
              "dir/Zwischenablage ä.exe.new");
    EXPECT_EQ(path_to_utf8(path_with_suffix(path_from_utf8("noext"), ".old")), "noext.old");
}

// Records what the loop does instead of waiting and deleting.
struct FakeSteps {
    int pauses = 0;
    // With 2, removals 1 and 2 fail and the third succeeds.
    int fail_first = 0;  // removals that fail before one succeeds; -1: all fail
    int removals = 0;
    std::vector<std::string> logged;

    RetrySteps steps() {
        // The lambdas capture this, so the FakeSteps object must outlive the returned steps. The
        // counters are read from it after the loop has ended.
        return RetrySteps{
            [this](std::chrono::milliseconds pause) {
                EXPECT_EQ(pause.count(), 500);
                ++pauses;
            },
            [this](const fs::path&) {
                ++removals;
                // The sign is tested first because removals > -1 would hold at once, turning "all
                // fail" into "none fails".
                return fail_first >= 0 && removals > fail_first;
            },
            [this](std::string_view line) { logged.emplace_back(line); },
        };
    }
};

TEST(RetryRemovingPreviousProgram, PausesBeforeEveryTryAndLogsOnce) {
    struct Case {
        int fail_first;
        int tries;
        bool removed;
        const char* line;
    };
    // A pause comes before the first try too, so 0 failures still cost one pause. 119 failures
    // succeed on the last allowed try, and -1 shows that the loop gives up after 120 tries, which
    // is 60 seconds of 500 ms pauses.
    const Case cases[] = {
        {0, 1, true, "removed the previous program C/App.exe.old"},
        {2, 3, true, "removed the previous program C/App.exe.old"},
        {119, 120, true, "removed the previous program C/App.exe.old"},
        {-1, 120, false, "couldn\u2019t remove the previous program C/App.exe.old"},
    };
    for (const Case& c : cases) {
        FakeSteps fake;
        fake.fail_first = c.fail_first;
        EXPECT_EQ(retry_removing_previous_program(path_from_utf8("C/App.exe.old"), fake.steps()), c.removed);
        EXPECT_EQ(fake.pauses, c.tries) << c.fail_first;
        EXPECT_EQ(fake.removals, c.tries) << c.fail_first;
        // Comparing the whole vector also proves that failed tries in between add no lines of
        // their own.
        EXPECT_EQ(fake.logged, std::vector<std::string>{c.line}) << c.fail_first;
    }
}

class ProgramLeftovers : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_ / "App.exe";
        touch(program_);
    }
    // The stream is a temporary, so the file is closed again at the end of the statement. On
    // Windows a handle still open here could block the removal under test.
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    // Real removal and put-back on scratch files, without the waiting. With old_resists, removing
    // ".old" and putting it back both fail, as if another process held it, while ".new" can still
    // be removed.
    RetrySteps steps(bool old_resists) {
        auto real = real_retry_steps();
        return RetrySteps{
            [](std::chrono::milliseconds) {},
            [real, old_resists](const fs::path& p) {
                if (old_resists && p.extension() == ".old") return false;
                return real.remove(p);
            },
            [this](std::string_view line) { logged_.emplace_back(line); },
            [real, old_resists](const fs::path& from, const fs::path& to) {
                return !old_resists && real.put_back(from, to);
            },
        };
    }
    // Stands where the program would start its deleting thread: it only records the path, and true
    // reports that the thread was started.
    bool start_retry(fs::path p) {
        retried_.push_back(std::move(p));
        return true;
    }

    testing::ScratchDir scratch_{"leftovers"};
    // Refers to the path inside scratch_, so scratch_ must stay declared before it: members are
    // initialised in declaration order.
    const fs::path& dir_ = scratch_.path();
    fs::path program_;
    std::vector<std::string> logged_;
    std::vector<fs::path> retried_;
};

TEST_F(ProgramLeftovers, NewAndOldGoAndTheOldOneIsLogged) {
    touch(dir_ / "App.exe.new");
    touch(dir_ / "App.exe.old");
    remove_program_leftovers(program_, steps(false), [this](fs::path p) { return start_retry(std::move(p)); });
    EXPECT_FALSE(fs::exists(dir_ / "App.exe.new"));
    EXPECT_FALSE(fs::exists(dir_ / "App.exe.old"));
    EXPECT_TRUE(fs::exists(program_));
    // Only the removal of ".old" is logged; ".new" disappears without a line.
    EXPECT_EQ(logged_, std::vector<std::string>{"removed the previous program " + path_to_utf8(dir_ / "App.exe.old")});
    EXPECT_TRUE(retried_.empty());
}

TEST_F(ProgramLeftovers, NoOldFileMeansNoLineAndNoThread) {
    remove_program_leftovers(program_, steps(false), [this](fs::path p) { return start_retry(std::move(p)); });
    EXPECT_TRUE(logged_.empty());
    EXPECT_TRUE(retried_.empty());
}

TEST_F(ProgramLeftovers, ALockedOldFileIsHandedToTheRetryThread) {
    touch(dir_ / "App.exe.old");
    remove_program_leftovers(program_, steps(true), [this](fs::path p) { return start_retry(std::move(p)); });
    // A first failed removal is not logged here; the path goes to the callback instead.
    EXPECT_TRUE(logged_.empty());
    ASSERT_EQ(retried_.size(), 1u);
    EXPECT_EQ(retried_[0], dir_ / "App.exe.old");
}

// An install whose put-back failed left no program file, only ".old": the next start puts it back
// instead of deleting the only program there is, and keeps it when that fails too.
TEST_F(ProgramLeftovers, WithoutTheProgramFileTheOldOneIsPutBack) {
    for (const bool resists : {false, true}) {
        logged_.clear();
        retried_.clear();
        // Both rounds share one directory: the first starts with the file from SetUp, the second
        // with the one the first round put back.
        fs::remove(program_);
        // The text differs from the "x" of touch, so the check below can tell that it is the old
        // file that was kept.
        std::ofstream(dir_ / "App.exe.old") << "previous";
        touch(dir_ / "App.exe.new");
        remove_program_leftovers(program_, steps(resists), [this](fs::path p) { return start_retry(std::move(p)); });
        EXPECT_FALSE(fs::exists(dir_ / "App.exe.new")) << resists;
        EXPECT_TRUE(retried_.empty()) << resists;
        const fs::path kept = resists ? dir_ / "App.exe.old" : program_;
        std::string content;
        std::getline(std::ifstream(kept), content);
        EXPECT_EQ(content, "previous") << resists;
        // The program exists exactly when the put-back was allowed to work.
        EXPECT_NE(fs::exists(program_), resists);
        EXPECT_EQ(logged_, std::vector<std::string>{resists ? "put the previous program back: FAILED"
                                                            : "put the previous program back: done"});
        fs::remove(dir_ / "App.exe.old");
    }
}

TEST_F(ProgramLeftovers, DeleteFileIfPresent) {
    // A missing file counts as success, since the wanted state is already reached.
    EXPECT_TRUE(delete_file_if_present(dir_ / "missing"));
    touch(dir_ / "present");
    EXPECT_TRUE(delete_file_if_present(dir_ / "present"));
    EXPECT_FALSE(fs::exists(dir_ / "present"));
    fs::create_directories(dir_ / "full" / "inner");
    EXPECT_FALSE(delete_file_if_present(dir_ / "full"));  // a folder with contents isn't removed
    EXPECT_TRUE(fs::exists(dir_ / "full" / "inner"));
}

}  // namespace
}  // namespace tavrin
