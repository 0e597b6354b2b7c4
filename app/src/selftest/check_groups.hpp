// The self-test's check groups, each printing its header and one line per check. Each check feeds
// fixed samples to the program's own operation for the rule it names and compares the result.
#pragma once

#include "selftest/check_run.hpp"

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

// The clipboard-format mapping, then a real engine on the test pasteboard.
void run_engine_checks(CheckRun& run);

// The updater's manifest, version and address rules.
void run_updater_checks(CheckRun& run);

}  // namespace tavrin
