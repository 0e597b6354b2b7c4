// One update check, the body of the thread "updates": the manifest, the rules, the download, its
// verification and staging, and the end of the check. The network, the verification and the
// outside effects are steps a test can replace. "updates" thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "features/updater/manifest.hpp"
#include "features/updater/staging.hpp"
#include "features/updater/update_rules.hpp"
#include "features/updater/update_transitions.hpp"

namespace tavrin {

inline constexpr std::uint64_t kManifestBodyLimit = 1'048'576;

// How long one request may take from its start to the last byte of its body. A site that trickles
// a byte every 50 s would otherwise keep the check (and so Check Now and Try Again) busy for days.
// The zip gets longer for a large release, as if it came at no less than 128 KiB a second.
struct RequestDeadlines {
    std::chrono::milliseconds manifest{60'000};
    std::chrono::milliseconds download{600'000};
    std::uint64_t slowest_download_bytes_per_second = 128 * 1024;
};

inline constexpr std::string_view kUpdateDeadlineVariable = "CLIPBOARD_MANAGER_UPDATE_DEADLINE";

// The deadlines, each no longer than `cap` when one is given (CLIPBOARD_MANAGER_UPDATE_DEADLINE,
// in whole seconds, lets the test scripts shorten them; it can't lengthen them).
RequestDeadlines request_deadlines(std::optional<std::string_view> cap_seconds);

// The whole time the zip of `size` bytes may take.
std::chrono::milliseconds download_deadline(const RequestDeadlines& deadlines, std::uint64_t size);

// A failed request: an HTTP status of 400 or more, or no answer at all (status 0) with the
// client's own description.
struct HttpFailure {
    unsigned status = 0;
    std::string description;
};

// The body of an answered request, read piece by piece: the bytes read into `into`, 0 at the
// end, or the client's description of a failed read.
struct HttpResponse {
    std::function<Result<std::size_t, std::string>(std::span<char> into)> read;
};

// A GET that may take `budget` as a whole: the client never waits longer than what is left of it
// (connect, answer and each read), so a silent site can't hold a call past the deadline.
using HttpGet =
    std::function<Result<HttpResponse, HttpFailure>(const std::string& url, std::chrono::milliseconds budget)>;

// A monotonic clock in milliseconds, for the deadlines.
using SteadyClock = std::function<std::chrono::milliseconds()>;

// The end of a request's time, on `clock`.
struct Deadline {
    SteadyClock clock;
    std::chrono::milliseconds at{0};

    bool passed() const { return clock() >= at; }
};

// Everything a check does outside its own logic.
struct CheckSteps {
    std::function<HttpGet()> make_client;  // one client per check, for both requests
    std::function<Status<UpdateError>(std::string_view zip, const Manifest&, std::string_view key)> verify;
    std::function<Result<std::string, UpdateError>(std::string_view zip)> unpack;
    std::function<Result<StagedProgram, UpdateError>(const std::filesystem::path& updates, const Manifest&,
                                                     std::string_view program)>
        stage;
    std::function<void(std::string_view)> log;     // one updates.log line
    std::function<void(std::string_view)> print;   // one line on the standard output
    std::function<std::optional<std::string>(std::string_view)> env;  // a variable, when present
    std::function<double()> now;
    SteadyClock steady;
    RequestDeadlines deadlines;
    // The balloon of an automatic check that staged an update.
    std::function<void(const Core&, std::string_view title, std::string_view text)> notice;
    RunningVersion running;
};

// Reads the whole body through a bound of limit + 1 bytes, so a longer body is cut there. The
// buffer is given that bound at once and never grows past it: a body that runs on can't make it
// double (a 512 MiB announcement would otherwise end in a 1 GiB buffer beside the old one).
// With a deadline, a body still arriving when it passes ends with `too_slow`. A broken connection's
// message ends as passing_failure_ending(tried_again) says.
Result<std::string, UpdateError> read_body_limited(HttpResponse& response, std::uint64_t limit,
                                                   std::string_view host, bool tried_again,
                                                   const Deadline* deadline = nullptr,
                                                   const UpdateError* too_slow = nullptr);

// Said when a check can't hold a download in memory; the check ends Failed instead of the program.
UpdateError out_of_memory_error(bool tried_again);

// The failure of the zip request as the user reads it; a transport failure also logs its line.
UpdateError release_download_error(const HttpFailure& failure, std::string_view host, std::string_view version,
                                   bool tried_again, const std::function<void(std::string_view)>& log);

// The steps of one check up to its final status (no end-of-check effects). A failed allocation
// (std::bad_alloc) ends the check Failed with out_of_memory_error(). A release the job names as
// refused is not downloaded again: the check ends Failed with the same error.
UpdateStatus run_update_check(const UpdateJob& job, const CheckSteps& steps);

// The whole thread body: the check, then its end (state, preferences, log, report, balloon,
// repaint).
void updates_thread_main_with(UpdateJob job, const CheckSteps& steps);

// Starts the thread "updates" for a job with the real steps. (Outside Windows there is no HTTP
// client: the launch fails, and the check ends Failed at once.)
CheckLauncher real_check_launcher();

}  // namespace tavrin
