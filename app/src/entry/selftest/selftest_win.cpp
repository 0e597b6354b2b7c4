/*
 * Holds the ordered list of check groups and starts the whole self-test with it: run_self_test
 * passes the list to run_check_groups, which calls each group with the shared run. The updater
 * group needs facts about the running program, so a wrapper collects them and fits it to the
 * CheckGroup signature. The folder functions at the end empty a test folder without following
 * links.
 */
#include <windows.h>

#include <array>

#include "base/file_read.hpp"
#include "features/updater/update_rules.hpp"
#include "features/updater/winhttp_client_win.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/folder_cleanup.hpp"
#include "platform/sys/sign_in.hpp"
#include "platform/sys/windows_version.hpp"

#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/selftest.hpp"

namespace tavrin {

// ---- The run ------------------------------------------------------------------------------

namespace {

// In the order the run prints them.
constexpr std::array<CheckGroup, 14> kGroups{
    run_test_data_checks,  run_list_rule_checks, run_shortcut_checks,  run_preference_checks,
    run_placement_checks,  run_list_checks,      run_tray_checks,      run_windows_checks,
    run_screenshot_checks, run_recording_checks, run_thumbnail_checks, run_preview_checks,
    run_engine_checks,     run_updater_checks_on_this_program,
};

}  // namespace

void run_updater_checks_on_this_program(CheckRun& run) {
    ProgramFile self;
    if (auto path = program_path()) {
        self.path = std::move(path).value();
        auto bytes = read_file_if_exists(self.path);
        // The first test is for a failed read, the second for a missing file; in both cases bytes
        // keeps its initial value and the checks still run.
        if (bytes && *bytes) self.bytes = std::move(**bytes);
    }
    const WindowsVersion windows = windows_version();
    self.user_agent = update_user_agent(this_program({windows.major, windows.minor, windows.build}));
    run_updater_checks(run, self);
}

std::span<const CheckGroup> self_test_groups() { return kGroups; }

bool run_self_test(const LineWriter& write) { return run_check_groups(self_test_groups(), write); }

// ---- Test folders -------------------------------------------------------------------------

void remove_test_folder(const std::filesystem::path& folder) {
    // The standard library would walk into junctions here; the link-safe clean-up never does.
    remove_folder_contents(folder);
    // RemoveDirectoryW takes only an empty folder, so the contents have to go first.
    RemoveDirectoryW(folder.c_str());
}

std::filesystem::path make_test_folder(std::string_view name) {
    return make_test_folder_in(self_test_folder(), name, remove_test_folder);
}

}  // namespace tavrin
