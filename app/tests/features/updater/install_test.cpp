// The install swap on scratch files: every failure puts the previous program back, and the installed file is
// compared with the verified program's checksum, not with the staged file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/install.hpp"
#include "install_fixture.hpp"
#include "update_fixture.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Real file operations, with a hook before each step to make it fail or meddle.
struct ScratchInstall : testing::InstallFiles {
    ScratchInstall() : InstallFiles("install") {}

    std::string fail;  // "copy", "rename-aside", "rename-in", "start"
    int put_back_fails = 0;  // renames of ".old" back that fail before one works; -1: all fail
    int put_back_tries = 0;
    std::vector<std::string> logged;
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> after_move_in;
    bool started = false;

    InstallSteps steps() {
        InstallSteps s;
        s.delete_file = [](const fs::path& f) -> Status<std::string> {
            std::error_code ec;
            fs::remove(f, ec);
            if (ec) return err(ec.message());
            return ok_unit;
        };
        s.copy_file = [this](const fs::path& from, const fs::path& to) -> Status<std::string> {
            if (fail == "copy") return err(std::string("Access is denied. (os error 5)"));
            std::error_code ec;
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec) return err(ec.message());
            return ok_unit;
        };
        s.rename = [this](const fs::path& from, const fs::path& to) -> Status<std::string> {
            if (fail == "rename-aside" && to.extension() == ".old") return err(std::string("denied aside"));
            if (fail == "rename-in" && from.extension() == ".new") return err(std::string("denied in"));
            if (from.extension() == ".old") {
                ++put_back_tries;
                if (put_back_fails < 0 || put_back_tries <= put_back_fails) {
                    return err(std::string("The process cannot access the file (os error 32)"));
                }
            }
            if (fs::exists(to)) return err(std::string("exists"));  // a rename never replaces
            std::error_code ec;
            fs::rename(from, to, ec);
            if (ec) return err(ec.message());
            if (from.extension() == ".new" && after_move_in) after_move_in();
            return ok_unit;
        };
        s.read_file = [](const fs::path& f) -> std::optional<std::string> {
            if (!fs::exists(f)) return std::nullopt;
            return read_file(f);
        };
        s.write_file = [](const fs::path& f, std::string_view bytes) -> Status<std::string> {
            write_file(f, bytes);
            return ok_unit;
        };
        s.start_program = [this](const fs::path&, std::uint32_t pid) -> Status<std::string> {
            EXPECT_EQ(pid, 4242u);
            if (fail == "start") return err(std::string("no such program"));
            started = true;
            return ok_unit;
        };
        s.log = [this](std::string_view line) { logged.emplace_back(line); };
        s.exists = [](const fs::path& f) { return fs::exists(f); };
        s.pause = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
        return s;
    }
};

using UpdateCoreInstall = testing::UpdateCore;

InstallFailure failure(std::string reason, std::optional<fs::path> previous = std::nullopt) {
    return InstallFailure{std::move(reason), std::move(previous)};
}

TEST(Install, SwapsTheProgramAndStartsTheNewOne) {
    ScratchInstall t;
    write_file(path_with_suffix(t.program, ".old"), "leftover");
    write_file(path_with_suffix(t.program, ".new"), "leftover");
    ASSERT_TRUE(swap_and_start(t.plan(), t.steps()));
    EXPECT_EQ(read_file(t.program), "new program");
    EXPECT_EQ(read_file(path_with_suffix(t.program, ".old")), "old program");
    EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".new")));
    EXPECT_TRUE(t.started);
    EXPECT_EQ(read_file(t.note), R"({"build":202612150000,"from":"1.0.2","notes":["Faster"],"to":"1.0.3"})");
    const std::string program = path_to_utf8(t.program);
    EXPECT_EQ(t.logged, (std::vector<std::string>{
                            "installing 1.0.3 (202612150000) over 1.0.2 (202612100745)",
                            "copied the new program to " + program + ".new",
                            "renamed the running program to " + program + ".old",
                            "moved the new program to " + program,
                            "started " + program + " --wait-pid=4242",
                            "installed " + program + "; restarting",
                        }));
}

TEST(Install, EveryFailureLeavesThePreviousProgram) {
    struct Case {
        const char* fail;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"copy", "couldn’t copy it next to {} (Access is denied. (os error 5))"},
        {"rename-aside", "couldn’t rename {} (denied aside)"},
        {"rename-in", "couldn’t move the new program into place (denied in)"},
        {"start", "the new version couldn’t be started (no such program)"},
    };
    for (const auto& c : cases) {
        ScratchInstall t;
        t.fail = c.fail;
        const auto done = swap_and_start(t.plan(), t.steps());
        ASSERT_FALSE(done) << c.fail;
        std::string reason = c.reason;
        if (const auto at = reason.find("{}"); at != std::string::npos) reason.replace(at, 2, path_to_utf8(t.program));
        EXPECT_EQ(done.error(), failure(reason));
        EXPECT_EQ(read_file(t.program), "old program") << c.fail;
        EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".new"))) << c.fail;
        EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".old"))) << c.fail;
        EXPECT_FALSE(fs::exists(t.note)) << c.fail;
        EXPECT_FALSE(t.started) << c.fail;
    }
}

TEST(Install, ComparesWithTheVerifiedChecksumNotTheStagedFile) {
    // The staged file was changed after verification (it sits in a folder the user can write to).
    ScratchInstall t;
    write_file(t.staged, "changed program");
    auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), failure("the installed program isn’t the downloaded one"));
    EXPECT_EQ(read_file(t.program), "old program");

    // Another process replaces the file right after it was moved in: what lands is compared, and put back.
    ScratchInstall u;
    u.after_move_in = [&] { write_file(u.program, "changed program"); };
    done = swap_and_start(u.plan(), u.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), failure("the installed program isn’t the downloaded one"));
    EXPECT_EQ(read_file(u.program), "old program");
    EXPECT_EQ(u.logged.back(), "put the previous program back: done");
    EXPECT_FALSE(u.started);
}

// The move-in fails and so does every try of the put-back: the program path is left empty. The
// user is told where the previous program is, the log says so, and nothing deletes ".old".
TEST(Install, AFailedPutBackSaysWhereThePreviousProgramIs) {
    ScratchInstall t;
    t.fail = "rename-in";
    t.put_back_fails = -1;
    const auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), failure("couldn’t move the new program into place (denied in)", t.old_path));
    EXPECT_FALSE(fs::exists(t.program));
    EXPECT_EQ(read_file(t.old_path), "old program");
    EXPECT_EQ(t.put_back_tries, kPutBackAttempts);
    EXPECT_EQ(t.pauses, std::vector<std::chrono::milliseconds>(kPutBackAttempts - 1, kPutBackPause));
    EXPECT_EQ(t.logged.back(), "put the previous program back: FAILED");

    const std::string old_text = path_to_utf8(t.old_path);
    EXPECT_EQ(install_failed_log_line(done.error()),
              "install failed, the previous program is left at " + old_text +
                  ": couldn’t move the new program into place (denied in)");
    EXPECT_EQ(install_failed_message(done.error(), "1.0.2", t.program),
              "The update couldn’t be installed: couldn’t move the new program into place (denied in). The previous "
              "program couldn’t be put back either: it is now " + old_text +
                  ". Rename it to “Tavrin Clipboard Manager.exe”, or Tavrin Clipboard Manager won’t start again once it "
                  "quits.");
    // A put-back that worked keeps the plain message.
    EXPECT_EQ(install_failed_message(failure("x"), "1.0.2", t.program), install_failed_message("x", "1.0.2"));
    EXPECT_EQ(install_failed_log_line(failure("x")), "install failed, the previous program is unchanged: x");

    // The next "Restart to Update" of the copy that still runs: the previous program goes back
    // first instead of being deleted as a leftover, and the install then goes through.
    t.fail.clear();
    t.put_back_fails = 0;
    t.logged.clear();
    ASSERT_TRUE(swap_and_start(t.plan(), t.steps()));
    EXPECT_EQ(read_file(t.program), "new program");
    EXPECT_EQ(read_file(t.old_path), "old program");
    ASSERT_GE(t.logged.size(), 2u);
    EXPECT_EQ(t.logged[1], "put the previous program back: done");
}

TEST(Install, AnInstallNeverDeletesTheOnlyProgram) {
    // The program path is empty and ".old" is still held: the install stops before touching it.
    ScratchInstall t;
    fs::rename(t.program, t.old_path);
    t.put_back_fails = -1;
    const auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(),
              failure("couldn’t put the previous program back at " + path_to_utf8(t.program) +
                          " (The process cannot access the file (os error 32))",
                      t.old_path));
    EXPECT_EQ(read_file(t.old_path), "old program");
    EXPECT_FALSE(fs::exists(t.new_path));
    EXPECT_FALSE(t.started);
}

TEST(Install, APutBackHeldForAMomentIsTriedAgain) {
    struct Case {
        const char* fail;
        int put_back_fails;
    };
    // Each step whose failure puts the previous program back.
    for (const Case c : {Case{"rename-in", 2}, Case{"start", kPutBackAttempts - 1}}) {
        ScratchInstall t;
        t.fail = c.fail;
        t.put_back_fails = c.put_back_fails;
        const auto done = swap_and_start(t.plan(), t.steps());
        ASSERT_FALSE(done) << c.fail;
        EXPECT_FALSE(done.error().previous_program) << c.fail;
        EXPECT_EQ(read_file(t.program), "old program") << c.fail;
        EXPECT_FALSE(fs::exists(t.old_path)) << c.fail;
        EXPECT_EQ(t.put_back_tries, c.put_back_fails + 1) << c.fail;
        EXPECT_EQ(t.pauses.size(), static_cast<std::size_t>(c.put_back_fails)) << c.fail;
        EXPECT_EQ(t.logged.back(), "put the previous program back: done") << c.fail;
    }
}

TEST(Install, InstalledJsonWithoutNotes) {
    Manifest m;
    m.version = "1.0.3";
    m.build = 7;
    EXPECT_EQ(installed_json_text(m, "1.0.2"), R"({"build":7,"from":"1.0.2","notes":[],"to":"1.0.3"})");
}

TEST(Install, FailedMessage) {
    EXPECT_EQ(install_failed_message("the installed program isn’t the downloaded one", "1.0.2"),
              "The update couldn’t be installed: the installed program isn’t the downloaded one. You are still using "
              "1.0.2, unchanged.");
}

// Restart to Update ends this copy through the quit it is handed (the program's one quit, which runs
// on the asking thread when there is no shell window), and only once the new copy started.
TEST_F(UpdateCoreInstall, TheRestartEndsThroughTheQuitItIsHanded) {
    struct Case {
        const char* fail;
        bool program_known;
        int quits;
    };
    for (const Case c : {Case{"", true, 1}, Case{"start", true, 0}, Case{"", false, 0}}) {
        ScratchInstall t;
        t.fail = c.fail;
        core_->update.set(UpdateState{.status = update_status::Ready{t.plan().manifest, t.staged, sha256_hex("new program")}});
        int quits = 0;
        InstallProcess process{c.program_known ? Result<fs::path, std::uint32_t>(t.program) : err(std::uint32_t{5}),
                               4242, [&](Core& asked) {
                                   EXPECT_EQ(&asked, core_.get());
                                   ++quits;
                               }};
        install_update_with(*core_, process, t.steps());
        EXPECT_EQ(quits, c.quits) << c.fail << c.program_known;
        EXPECT_EQ(state().install_message.has_value(), c.quits == 0) << c.fail << c.program_known;
        EXPECT_EQ(read_file(t.program), c.quits == 1 ? "new program" : "old program");
    }
}

}  // namespace
}  // namespace tavrin
