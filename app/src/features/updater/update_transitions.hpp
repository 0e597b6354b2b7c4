// Starting and scheduling update checks over Core's update state, and the page's changes to it.
// Any thread; the update lock is held only for copies and small changes, never with another lock.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "state/shared/core.hpp"
#include "state/shared/update_state.hpp"

namespace tavrin {

inline constexpr double kAutoCheckIntervalSeconds = 86'400;
// A check that failed for want of the site (no connection, no answer, a download broken off) or of
// its thread is tried again this much later, automatic checks being on; one that got the site's
// answer and refused it (the release information, the Windows it needs, the download's checks)
// waits the whole day.
inline constexpr double kFailedCheckRetrySeconds = 3'600;

// The environment facts the automatic check depends on.
struct AutoCheckEnv {
    bool data_dir_set = false;      // CLIPBOARD_MANAGER_DATA_DIR present and not empty
    bool site_overridden = false;   // CLIPBOARD_MANAGER_BASE_URL present, even empty
    friend bool operator==(const AutoCheckEnv&, const AutoCheckEnv&) = default;
};

// What the thread "updates" is handed; it owns it from then on.
struct UpdateJob {
    std::string site;
    std::string release_key;  // 44 characters of Base64; never logged or shown
    std::string skipped;      // empty for an asked check: an empty text matches no version
    std::filesystem::path staging;
    std::shared_ptr<Core> core;
    bool asked = false;
    // Automatic checks ran when the check started: the messages of failures that may pass by
    // themselves are made for that. finish_check decides again at the end, from `env` and the
    // preferences then, and makes the last sentence again when the answer changed meanwhile.
    bool tried_again = false;
    std::optional<RefusedRelease> refused;  // not downloaded again
    AutoCheckEnv env;
};

// Starts the thread for a job; false when it could not be started.
using CheckLauncher = std::function<bool(UpdateJob)>;

// Said when the thread "updates" could not be started.
inline constexpr std::string_view kCheckNotStarted =
    "The check for updates couldn’t be started. Try again later.";

// This process's facts, read from its environment.
AutoCheckEnv auto_check_env();

// Whether automatic checks run at all: on in the preferences, not in snapshot mode, and not a test
// data folder with the maker's site.
bool automatic_checks_run(const Core& core, const AutoCheckEnv& env);

// The last sentence of the message of a failure that may pass by itself, by whether automatic
// checks run: a check within the hour, or, with nothing to try again, where the user can.
std::string_view passing_failure_ending(bool tried_again);

// Seconds since 1970 UTC with the fraction; 0 for a clock before 1970.
double unix_seconds_now();

// The pieces of a job that don't come from Core: the site, the key, the Updates folder and the
// environment that allows automatic checks.
struct JobSource {
    std::string site;
    std::string release_key;
    std::filesystem::path staging;
    AutoCheckEnv env;
};
JobSource real_job_source();

// Sets `checking`, `asked` and Checking, builds the job and launches it. A launch that fails
// clears `checking` and `asked` again and ends Failed, so later checks can still start.
// Callers test `checking` first; the *_with forms below do that in the same holding of the lock.
void start_update_check_with(const std::shared_ptr<Core>& core, bool asked, const JobSource& source,
                             const CheckLauncher& launch);

// "Check for Updates…" and the page's Try Again: clears the install message; a running check or
// a staged update is only marked as asked, otherwise an asked check starts.
void check_updates_now_with(const std::shared_ptr<Core>& core, const JobSource& source,
                            const CheckLauncher& launch);

// One tick of the shell's timer 2: at most one automatic check a day.
void auto_check_tick_with(const std::shared_ptr<Core>& core, double now, const JobSource& source,
                          const CheckLauncher& launch);

// The status as one log word: "idle", "ready 1.0.3 (…) C:\…", "failed: …".
std::string update_status_word(const UpdateStatus& status);

// Dismiss on the page: clears the install message and the note; UpToDate and Failed become Idle
// when no check runs.
void dismiss_update(Core& core);

// Skip This Version, with the status the page drew: only Downloading and Ready are skipped. Saves
// the version as skipped, then sets Idle. A check still running for that version ends Idle, not
// Ready. Returns whether anything was skipped.
bool skip_update_version(Core& core, const UpdateStatus& drawn);

// Whether a failure may pass by itself: the site out of reach, too slow or answering an error, a
// download broken off, no memory for it. Asking again soon may then work; the others refused what
// the site sent, and asking again would hear the same.
bool failure_may_pass(const UpdateError& error);

// Whether a failure after the download refuses the release itself (the Windows it needs, its
// signature, its contents): those come after the checksum matched, so the bytes were exactly the
// announced ones. A wrong size or checksum may be a transfer gone wrong (a body that ends early
// reads as a wrong size), and this computer's disk is not the release's fault.
bool refuses_the_release(const UpdateError& error);

// The check thread's end at `now`: clears `checking` and `asked`, stores the final status (Idle
// when the version being fetched was skipped while the check ran) and returns what was stored and
// whether the check was asked (it worked unless what was stored is Failed). A failed check is
// remembered as the last one (`last_failed`); one that may pass brings the next automatic check
// forward to within the hour when automatic checks run now (automatic_checks_run with `env`: the
// setting may have changed during a long download), and when that differs from `worded_tried_again`,
// what its message was made for, its last sentence is made again. A download refused for what it
// is remembers that release (`refused`). A check that worked forgets the failure.
struct CheckEnd {
    UpdateStatus status;
    bool asked = false;
};
CheckEnd finish_check(Core& core, UpdateStatus final_status, double now, const AutoCheckEnv& env,
                      bool worded_tried_again);

}  // namespace tavrin
