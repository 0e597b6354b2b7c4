// The self-test's check groups, each printing its header and one line per check. Each check feeds
// fixed samples to the program's own operation for the rule it names and compares the result.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "entry/selftest/check_run.hpp"

namespace tavrin {

// List, shortcut, preference and placement rules.
void run_test_data_checks(CheckRun& run);
void run_list_rule_checks(CheckRun& run);
void run_shortcut_checks(CheckRun& run);
void run_preference_checks(CheckRun& run);
void run_placement_checks(CheckRun& run);
void run_list_checks(CheckRun& run);

// The tray icon and the clipboard formats of a file copy; Windows services (Windows only).
void run_tray_checks(CheckRun& run);
void run_windows_checks(CheckRun& run);

// Capture files, and the capture thumbnail with the clean-up of kept captures.
void run_screenshot_checks(CheckRun& run);
void run_thumbnail_checks(CheckRun& run);

// The recorder's size, bit-rate and colour rules and the sound resampler.
void run_recording_checks(CheckRun& run);

// The Preview window's size rule, the player's time text and the Save As and Copy files.
// (Windows only.)
void run_preview_checks(CheckRun& run);

// The clipboard-format mapping, then a real engine on the test pasteboard.
void run_engine_checks(CheckRun& run);

// The running program's own file, which the updater's checks pack into a release zip, and the
// User-Agent its update requests send (none where there is no HTTP client: that row is left out).
struct ProgramFile {
    std::filesystem::path path;
    std::string bytes;  // empty when it can't be read
    std::optional<std::string> user_agent;
};

// The updater's manifest, version, address, verification and unpacking rules.
void run_updater_checks(CheckRun& run, const ProgramFile& self);

// The same on this program's own file. (Windows only.)
void run_updater_checks_on_this_program(CheckRun& run);

}  // namespace tavrin
