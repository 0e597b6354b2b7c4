// "Restart to Update": swaps the running program file for the staged one through "<program>.new" and
// "<program>.old", writes installed.json, starts the new program with "--background --wait-pid=<this id>" and
// ends this copy with the program's one quit. Any failed step puts the previous program back and leaves the
// status Ready with an install message. Runs on the caller's thread (GUI or shell).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "features/updater/leftovers.hpp"
#include "features/updater/manifest.hpp"

namespace tavrin {

struct Core;

inline constexpr std::string_view kRecordingBlocksInstall =
    "A screen recording is running. Stop it, then restart to update.";

// The program's one quit (request_quit in features/shell/quit_win.hpp), handed down by the caller since
// the shell is above the updater: with no shell window it runs on the calling thread.
using QuitRequest = std::function<void(Core&)>;

// Windows only. Does nothing unless the status is Ready; a successful install ends with `quit`.
void install_update(Core& core, const QuitRequest& quit);

// installed.json's compact text: {"build":…,"from":"…","notes":[…],"to":"…"}.
std::string installed_json_text(const Manifest& manifest, std::string_view from_version);

// "The update couldn’t be installed: {}. You are still using {}, unchanged."
std::string install_failed_message(std::string_view reason, std::string_view running_version);

// Why an install failed. The previous program was put back, unless `previous_program` says where it
// still lies because that failed too (the program path may then hold no program at all).
struct InstallFailure {
    std::string reason;
    std::optional<std::filesystem::path> previous_program;

    friend bool operator==(const InstallFailure&, const InstallFailure&) = default;
};

// The message on the page: install_failed_message, or, when the previous program couldn't be put
// back, where it is and what to do, since nothing else will start it.
std::string install_failed_message(const InstallFailure& failure, std::string_view running_version,
                                   const std::filesystem::path& program);

// The updates.log line of a failed install.
std::string install_failed_log_line(const InstallFailure& failure);

// A put-back that fails is tried again this often, this far apart: a virus scanner or an indexer
// may hold the file for a moment, and a program path left empty means nothing starts any more.
inline constexpr int kPutBackAttempts = 5;
inline constexpr std::chrono::milliseconds kPutBackPause{500};

// The file work of one install, replaceable so every failure path can be tested on scratch files.
struct InstallSteps {
    std::function<Status<std::string>(const std::filesystem::path&)> delete_file;  // missing is success
    std::function<Status<std::string>(const std::filesystem::path& from, const std::filesystem::path& to)> copy_file;
    std::function<Status<std::string>(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    std::function<std::optional<std::string>(const std::filesystem::path&)> read_file;
    std::function<Status<std::string>(const std::filesystem::path&, std::string_view)> write_file;
    // Starts the program with "--background" and "--wait-pid=<pid>" in its folder; not waited for.
    std::function<Status<std::string>(const std::filesystem::path& program, std::uint32_t pid)> start_program;
    std::function<void(std::string_view)> log;  // one updates.log line
    std::function<bool(const std::filesystem::path&)> exists;
    std::function<void(std::chrono::milliseconds)> pause;
};

// The real steps (Windows).
InstallSteps real_install_steps();

struct InstallPlan {
    std::filesystem::path program;       // the running program file
    std::filesystem::path staged;        // the staged program file
    std::string staged_sha256;           // of the verified program bytes
    Manifest manifest;                   // the staged release
    std::string running_version;
    std::string running_build;
    std::filesystem::path installed_json;
    std::uint32_t pid = 0;               // this process
};

// Steps 3 to 15 of an install: the swap, the check of the installed bytes against the verified SHA-256,
// installed.json and the start of the new program. A program path left empty by an earlier failed
// attempt gets its previous program back first; a ".old" is never deleted while it is the only
// program. The error is the reason m of the failure, after the previous program was put back (or
// where it lies when that failed).
Status<InstallFailure> swap_and_start(const InstallPlan& plan, const InstallSteps& steps);

// What an install needs of the process besides its file steps.
struct InstallProcess {
    Result<std::filesystem::path, std::uint32_t> program;  // the running program file, or the system's code
    std::uint32_t pid = 0;
    QuitRequest quit;
};

// install_update over `process` and `steps`: with the status Ready and no recording running, the swap,
// then `quit` once the new copy started; a failure leaves Ready with the install message and shows
// View Update.
void install_update_with(Core& core, const InstallProcess& process, const InstallSteps& steps);

// Deletes `program` (errors ignored), renames `old_program` back to it, trying again up to
// kPutBackAttempts times, and logs "put the previous program back: done|FAILED". Returns the
// rename's result.
Status<std::string> put_previous_program_back(const std::filesystem::path& program,
                                              const std::filesystem::path& old_program, const InstallSteps& steps);

}  // namespace tavrin
