// The start-up rules that don't need Windows: which pasteboard, the texts it writes, the
// first-run sign-in entry and the snapshot folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "folders/folders.hpp"
#include "main/startup.hpp"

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
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tavrin-snapfolder-" + std::to_string(current_process_id()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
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

}  // namespace
}  // namespace tavrin
