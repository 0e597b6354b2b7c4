// One update check, the body of the thread "updates": the manifest, the rules, the download, its
// verification and staging, and the end of the check. The network, the verification and the
// outside effects are steps a test can replace. "updates" thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "updater/manifest.hpp"
#include "updater/staging.hpp"
#include "updater/update_rules.hpp"
#include "updater/update_state.hpp"

namespace tavrin {

inline constexpr std::uint64_t kManifestBodyLimit = 1'048'576;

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

using HttpGet = std::function<Result<HttpResponse, HttpFailure>(const std::string& url)>;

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
    // The balloon of an automatic check that staged an update.
    std::function<void(const Core&, std::string_view title, std::string_view text)> notice;
    RunningVersion running;
};

// Reads the whole body through a bound of limit + 1 bytes, so a longer body is cut there.
Result<std::string, UpdateError> read_body_limited(HttpResponse& response, std::uint64_t limit,
                                                   std::string_view host);

// The failure of the zip request as the user reads it; a transport failure also logs its line.
UpdateError release_download_error(const HttpFailure& failure, std::string_view host, std::string_view version,
                                   const std::function<void(std::string_view)>& log);

// The steps of one check up to its final status (no end-of-check effects).
UpdateStatus run_update_check(const UpdateJob& job, const CheckSteps& steps);

// The whole thread body: the check, then its end (state, preferences, log, report, balloon,
// repaint).
void updates_thread_main_with(UpdateJob job, const CheckSteps& steps);

// Starts the thread "updates" for a job with the real steps. (Outside Windows there is no HTTP
// client: the launch fails, and the check ends Failed at once.)
CheckLauncher real_check_launcher();

}  // namespace tavrin
