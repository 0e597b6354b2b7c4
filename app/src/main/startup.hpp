// Bringing the program up: the start-up routine and the rules it follows, apart from Windows where
// they can be.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "prefs/prefs.hpp"

namespace tavrin {

inline constexpr std::string_view kAppName = "Tavrin Clipboard Manager";
inline constexpr std::string_view kFixtureVar = "CLIPBOARD_MANAGER_FIXTURE";
inline constexpr std::chrono::milliseconds kPreviousCopyWait{20000};
inline constexpr std::chrono::milliseconds kShellReportWait{5000};

// The test pasteboard is used when the data folder is overridden (non-empty) and the fixture
// variable is set at all, the empty value included.
bool uses_test_pasteboard(const std::optional<std::string>& data_dir_var, bool fixture_var_set);
bool uses_test_pasteboard();  // from the environment

// updates.log line after waiting for the previous copy.
std::string previous_copy_wait_line(std::uint32_t pid, bool it_quit);

// "Local\<instance id>".
std::string single_instance_mutex_name(std::string_view instance_id);

// The start-up error as app.log, the console and the message box show it.
std::string start_error_log_line(std::string_view error);
std::string start_error_console_line(std::string_view error);
std::string start_error_box_text(std::string_view error);

// "{} can't be made ({})": the snapshot folder as written and the system's error text.
std::string folder_not_made_text(std::string_view folder, std::string_view system_error);

// "started 1.0.2 (202612100745)".
std::string started_line();

// The sign-in entry of the first run: once per data folder, and never with a data-folder override.
// Calls `set_sign_in` when due, then marks the preferences and saves them through `save`; both
// results are ignored. Returns whether anything was done.
bool set_up_sign_in_once(Prefs& prefs, bool data_dir_overridden, const std::function<void()>& set_sign_in,
                         const std::function<void(const Prefs&)>& save);

// Creates the snapshot folder with its parents; the error is folder_not_made_text.
Status<std::string> make_snapshot_folder(std::string_view folder_as_written);

// The start-up routine: returns only when the GUI loop ends, or with a start-up error. In snapshot
// mode `snapshot_folder` is the folder exactly as written. (Windows only.)
Status<std::string> run(const std::optional<std::string>& snapshot_folder, bool background);

// Waits up to 20 s for the process and logs the outcome to updates.log; nothing when the process
// can't be opened. (Windows only.)
void wait_for_previous_copy(std::uint32_t pid);

}  // namespace tavrin
