// The install swap on scratch files: every failure puts the previous program back, and the installed file is
// compared with the verified program's checksum, not with the staged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../../core/tests/base/scratch_files.hpp"
#include "base/text.hpp"
#include "updater/download_check.hpp"
#include "updater/install.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchDir;
using testing::write_text;

// Real file operations, with a hook before each step to make it fail or meddle.
struct ScratchInstall {
    ScratchDir dir{"install"};
    fs::path program = dir / "app" / "Tavrin Clipboard Manager.exe";
    fs::path staged = dir / "Updates" / "1.0.3-202612150000" / "Tavrin Clipboard Manager.exe";
    fs::path note = dir / "Updates" / "installed.json";
    std::string fail;  // "copy", "rename-aside", "rename-in", "start"
    std::vector<std::string> logged;
    std::function<void()> after_move_in;
    bool started = false;

    ScratchInstall() {
        write_text(program, "old program");
        write_text(staged, "new program");
    }

    InstallPlan plan() const {
        Manifest m;
        m.version = "1.0.3";
        m.build = 202612150000;
        m.notes = {"Faster"};
        return InstallPlan{program, staged, sha256_hex("new program"), m, "1.0.2", "202612100745", note, 4242};
    }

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
            std::error_code ec;
            fs::rename(from, to, ec);
            if (ec) return err(ec.message());
            if (from.extension() == ".new" && after_move_in) after_move_in();
            return ok_unit;
        };
        s.read_file = [](const fs::path& f) -> std::optional<std::string> {
            if (!fs::exists(f)) return std::nullopt;
            return read_text(f);
        };
        s.write_file = [](const fs::path& f, std::string_view bytes) -> Status<std::string> {
            write_text(f, bytes);
            return ok_unit;
        };
        s.start_program = [this](const fs::path&, std::uint32_t pid) -> Status<std::string> {
            EXPECT_EQ(pid, 4242u);
            if (fail == "start") return err(std::string("no such program"));
            started = true;
            return ok_unit;
        };
        s.log = [this](std::string_view line) { logged.emplace_back(line); };
        return s;
    }
};

TEST(Install, SwapsTheProgramAndStartsTheNewOne) {
    ScratchInstall t;
    write_text(path_with_suffix(t.program, ".old"), "leftover");
    write_text(path_with_suffix(t.program, ".new"), "leftover");
    ASSERT_TRUE(swap_and_start(t.plan(), t.steps()));
    EXPECT_EQ(read_text(t.program), "new program");
    EXPECT_EQ(read_text(path_with_suffix(t.program, ".old")), "old program");
    EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".new")));
    EXPECT_TRUE(t.started);
    EXPECT_EQ(read_text(t.note), R"({"build":202612150000,"from":"1.0.2","notes":["Faster"],"to":"1.0.3"})");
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
        EXPECT_EQ(done.error(), reason);
        EXPECT_EQ(read_text(t.program), "old program") << c.fail;
        EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".new"))) << c.fail;
        EXPECT_FALSE(fs::exists(path_with_suffix(t.program, ".old"))) << c.fail;
        EXPECT_FALSE(fs::exists(t.note)) << c.fail;
        EXPECT_FALSE(t.started) << c.fail;
    }
}

TEST(Install, ComparesWithTheVerifiedChecksumNotTheStagedFile) {
    // The staged file was changed after verification (it sits in a folder the user can write to).
    ScratchInstall t;
    write_text(t.staged, "changed program");
    auto done = swap_and_start(t.plan(), t.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "the installed program isn’t the downloaded one");
    EXPECT_EQ(read_text(t.program), "old program");

    // Another process replaces the file right after it was moved in: what lands is compared, and put back.
    ScratchInstall u;
    u.after_move_in = [&] { write_text(u.program, "changed program"); };
    done = swap_and_start(u.plan(), u.steps());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "the installed program isn’t the downloaded one");
    EXPECT_EQ(read_text(u.program), "old program");
    EXPECT_EQ(u.logged.back(), "put the previous program back: done");
    EXPECT_FALSE(u.started);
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

}  // namespace
}  // namespace tavrin
