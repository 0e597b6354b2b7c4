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
#include "platform/version/product.hpp"
#include "state/prefs/prefs.hpp"

namespace tavrin {

inline constexpr std::string_view kFixtureVar = "CLIPBOARD_MANAGER_FIXTURE";
inline constexpr std::chrono::milliseconds kPreviousCopyWait{20000};
inline constexpr std::chrono::milliseconds kShellReportWait{5000};
// After an update the copy that installed may take longer than kPreviousCopyWait to quit (it ends a
// recording first, up to 15 s, and then its own exit): its single-instance name is waited for this
// long, far more than any quitting copy needs, before the name counts as held by another copy.
inline constexpr std::chrono::milliseconds kPreviousCopyNameWait{180'000};
// A copy that holds the name may still be starting (a slow disk, a scanner at sign-in): its window is
// looked for this long before the name counts as held by something that doesn't answer.
inline constexpr std::chrono::milliseconds kRunningCopyAnswerWait{30'000};
inline constexpr std::chrono::milliseconds kInstancePoll{250};

// The test pasteboard is used when the data folder is overridden (non-empty) and the fixture
// variable is set at all, the empty value included.
bool uses_test_pasteboard(const std::optional<std::string>& data_dir_var, bool fixture_var_set);
bool uses_test_pasteboard();  // from the environment

// updates.log line after waiting for the previous copy.
std::string previous_copy_wait_line(std::uint32_t pid, bool it_quit);

// "Local\<instance id>".
std::string single_instance_mutex_name(std::string_view instance_id);

// What an attempt to take the single-instance name found.
enum class NameTake : std::uint8_t {
    ours,    // made by this process; its handle is kept for the process's life
    held,    // another process has it (this process keeps no handle to it)
    failed,  // couldn't be made at all; `error` says why
};
struct NameAnswer {
    NameTake take = NameTake::failed;
    std::string error;
    std::function<void()> release;  // ours only: lets go of the name (the quit calls it)
};

// Whether a copy that quits asks the user what to do with what it couldn't save (its window is
// found by its asking title), and whether it still answers its messages.
enum class AskingCopy : std::uint8_t {
    none,
    answers,
    hung,  // its window didn't answer within a few seconds: no longer waited for however long
};

// The Windows side of the single-instance step, replaceable for tests.
struct InstanceSteps {
    std::function<NameAnswer()> take;
    std::function<bool()> tell_running_copy;  // its shell window was found and told to show the history
    std::function<AskingCopy()> running_copy_asks;
    // That copy was asked to show itself and answered that its question is in front now.
    std::function<bool()> bring_question_forward;
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<std::chrono::milliseconds()> clock;  // monotonic
    std::function<void(std::string_view)> log;        // one updates.log line
};

enum class InstanceOutcome : std::uint8_t {
    ours,
    told_running_copy,
    question_in_front,  // the running copy quits and asks the user: its question came to the front
};

// Takes the single-instance name `mutex_name`, or tells the running copy that has it to show its
// history. After an update (`after_update`) the copy that installed may still be quitting: its name
// is waited for up to kPreviousCopyNameWait before it counts as another copy's. A holder may still be
// starting, so its window is looked for up to kRunningCopyAnswerWait. A copy that quits and asks the
// user what to do with what it couldn't save holds the name until the answer, however long that
// takes: its question is brought to the front and this start ends (after an update this copy waits
// for the answer instead, to start once the other is gone), and the waits count from the question's
// end. A name that can't be made, or one held by a process that never answers, is a start-up error
// (the user is told, nothing exits silently).
Result<InstanceOutcome, std::string> claim_single_instance(std::string_view mutex_name, bool after_update,
                                                           const InstanceSteps& steps);

// "Local\Tavrin.ClipboardManager.Cache.<16 hex digits>" for a cache folder text (canonical_folder_text):
// held by every normal copy that uses the folder, so that only the first one empties its Updates folder.
std::string cache_lock_name(std::string_view cache_folder_text);

// The start-up error as app.log, the console and the message box show it.
std::string start_error_log_line(std::string_view error);
std::string start_error_console_line(std::string_view error);
std::string start_error_box_text(std::string_view error);

// The history couldn't open its data folder: the error, then which folder that is and, when
// CLIPBOARD_MANAGER_DATA_DIR chose it, that it did ("… The data folder {} was chosen with
// CLIPBOARD_MANAGER_DATA_DIR.").
std::string data_folder_start_error(std::string_view error, std::string_view data_folder, bool chosen_by_variable);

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
// mode `snapshot_folder` is the folder exactly as written. `after_update` (a "--wait-pid=" start)
// waits for the previous copy's single-instance name as claim_single_instance says. (Windows only.)
Status<std::string> run(const std::optional<std::string>& snapshot_folder, bool background, bool after_update);

// Waits up to 20 s for the process and logs the outcome to updates.log; nothing when the process
// can't be opened. (Windows only.)
void wait_for_previous_copy(std::uint32_t pid);

}  // namespace tavrin
