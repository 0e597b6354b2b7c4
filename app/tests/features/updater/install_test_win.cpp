// The install swap with the real file steps, while another process holds the files the way a virus
// scanner does (open without delete sharing): the move-in fails, the put-back is tried again until
// the hold ends, and when it never ends the previous program is left as ".old" and the next start
// puts it back.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "features/updater/leftovers.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"
#include "install_fixture.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// A handle that keeps others from renaming or deleting the file.
class Hold {
public:
    explicit Hold(const fs::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Hold() { release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

struct HeldInstall : testing::InstallFiles {
    HeldInstall() : InstallFiles("install-held") {}

    std::unique_ptr<Hold> old_hold, new_hold;
    int release_at_pause = -1;  // the pause at which the scanner lets go of ".old"; -1: never
    int pauses = 0;
    std::vector<std::string> logged;

    InstallSteps steps() {
        InstallSteps s = real_install_steps();
        const auto rename = s.rename;
        s.rename = [this, rename](const fs::path& from, const fs::path& to) {
            // Right before the move-in the scanner opens both new files.
            if (from == new_path && !old_hold) {
                old_hold = std::make_unique<Hold>(old_path);
                new_hold = std::make_unique<Hold>(new_path);
                EXPECT_TRUE(old_hold->held() && new_hold->held());
            }
            return rename(from, to);
        };
        s.pause = [this](std::chrono::milliseconds) {
            if (++pauses == release_at_pause) old_hold->release();
        };
        s.start_program = [](const fs::path&, std::uint32_t) -> Status<std::string> {
            ADD_FAILURE() << "a failed swap starts nothing";
            return ok_unit;
        };
        s.log = [this](std::string_view line) { logged.emplace_back(line); };
        return s;
    }
};

TEST(InstallHeld, ThePutBackWaitsOutAHeldFile) {
    HeldInstall t;
    t.release_at_pause = 2;
    const auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().reason.starts_with("couldn’t move the new program into place (")) << done.error().reason;
    EXPECT_FALSE(done.error().previous_program);
    EXPECT_EQ(read_file(t.program), "old program");
    EXPECT_FALSE(fs::exists(t.old_path));
    EXPECT_EQ(t.pauses, 2);
    EXPECT_EQ(t.logged.back(), "put the previous program back: done");
}

// Both failures in a row: nothing is at the program path, the user is told where the previous program
// is, and the next start puts it back once nothing holds it any more.
TEST(InstallHeld, APutBackThatNeverWorksLeavesTheOldFileAndTheNextStartPutsItBack) {
    HeldInstall t;
    const auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    ASSERT_TRUE(done.error().previous_program);
    EXPECT_EQ(*done.error().previous_program, t.old_path);
    EXPECT_EQ(t.pauses, kPutBackAttempts - 1);
    EXPECT_EQ(t.logged.back(), "put the previous program back: FAILED");
    EXPECT_FALSE(fs::exists(t.program));
    t.new_hold.reset();
    t.old_hold.reset();
    EXPECT_EQ(read_file(t.old_path), "old program");
    EXPECT_TRUE(install_failed_message(done.error(), "1.0.2", t.program)
                    .find("it is now " + path_to_utf8(t.old_path) + ". Rename it to “Tavrin Clipboard Manager.exe”") !=
                std::string::npos);

    std::vector<std::string> start_log;
    RetrySteps retry = real_retry_steps();
    retry.log = [&](std::string_view line) { start_log.emplace_back(line); };
    remove_program_leftovers(t.program, retry, [](fs::path) {
        ADD_FAILURE() << "the only program is never handed to the deleting thread";
        return false;
    });
    EXPECT_EQ(read_file(t.program), "old program");
    EXPECT_FALSE(fs::exists(t.old_path));
    EXPECT_EQ(start_log, std::vector<std::string>{"put the previous program back: done"});
}

// The after-update note and the leftovers beside the program are the program's own files: a link
// of one of their names to a file of the user's is neither written through nor deleted (under Wine a
// host link reads as a plain file), and the link stays.
TEST(InstallLinks, TheRealFileStepsNeverReachThroughALink) {
    testing::ScratchDir dir("install-links-\xC3\xA9t\xC3\xA9");
    const fs::path document = dir / "Documents" / "notes.txt";
    testing::write_file(document, "the user's");
    fs::create_directories(dir / "Updates");
    const fs::path note = dir / "Updates" / "installed.json";
    testing::ScopedLinks links;
    if (!links.make(note, document)) GTEST_SKIP() << "no symbolic links here";
    const InstallSteps steps = real_install_steps();
    const fs::path staged = dir / "Updates" / "staged.exe";
    testing::write_file(staged, "the new program");
    struct Case {
        const char* what;
        std::function<bool()> act;  // whether the step said it was done
    };
    const Case cases[] = {
        {"write_file", [&] { return steps.write_file(note, R"({"to":"1.0.3"})").ok(); }},
        {"copy_file", [&] { return steps.copy_file(staged, note).ok(); }},
        {"delete_file", [&] { return steps.delete_file(note).ok(); }},
        {"delete_file_if_present", [&] { return delete_file_if_present(note); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_EQ(read_file(document), "the user's") << c.what;
        EXPECT_EQ(read_file(note), "the user's") << c.what << ": the link stays";
    }
    const fs::path plain = dir / "Updates" / "plain.json";
    testing::write_file(plain, "an earlier note");
    ASSERT_TRUE(steps.write_file(plain, "the new note").ok());
    EXPECT_EQ(read_file(plain), "the new note");
    ASSERT_TRUE(steps.delete_file(plain).ok());
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_TRUE(steps.delete_file(plain).ok()) << "a missing file is no failure";
    ASSERT_TRUE(steps.copy_file(staged, plain).ok());
    EXPECT_EQ(read_file(plain), "the new program");
}

}  // namespace
}  // namespace tavrin
