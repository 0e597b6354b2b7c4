/*
 * Runs one update check from the manifest request to the final status. check_steps does the work
 * in a fixed order (manifest, rules, download, verification, unpacking, staging) and leaves at the
 * first error, which run_update_check turns into Failed. updates_thread_main_with then records the
 * end in the core, saves the time, reports and may show a notice. The only state shared on the way
 * is the core's update status, set to Downloading before the zip is requested.
 */
#include "updater/update_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "base/text.hpp"

namespace tavrin {

namespace {

// Texts that came from the manifest reach the log and the page only escaped and cut.
std::string shown(std::string_view manifest_text) { return manifest_text_for_display(manifest_text); }

// An address is longer than the other texts; it is cut later so the log still names the file.
constexpr std::size_t kAddressShown = 240;

UpdateError download_error(std::string message) { return UpdateError{UpdateErrorKind::Download, std::move(message)}; }

UpdateError unreachable(std::string_view host) {
    return download_error(fmt::format("{} can’t be reached. Check the internet connection, then try again.", host));
}

// The order of the tests matters: 404 gets its own text, another status such as 503 is quoted, and
// only status 0, no answer at all, is left for the last lines. There the client's description goes
// to the log alone and the user reads the general text.
UpdateError manifest_request_error(const HttpFailure& failure, std::string_view host,
                                   const std::function<void(std::string_view)>& log) {
    if (failure.status == 404) {
        return download_error(fmt::format("{} has no {} release for Windows yet.", host, kProductName));
    }
    if (failure.status != 0) {
        return download_error(fmt::format("{} answered {} when asked for the latest release.", host, failure.status));
    }
    log(fmt::format("transport: {}", failure.description));
    return unreachable(host);
}

// Steps 1 to 19 of a check; an error ends it Failed.
Result<UpdateStatus, UpdateError> check_steps(const UpdateJob& job, const CheckSteps& steps) {
    const std::string host = host_of(job.site);
    const std::string address = manifest_address(job.site);
    steps.log(fmt::format("checking {} ({})", address, job.asked ? "asked" : "automatic"));
    // One client serves both the manifest and the zip request.
    HttpGet get = steps.make_client();

    auto answer = get(address);
    if (!answer) return err(manifest_request_error(answer.error(), host, steps.log));
    // A body over the limit is no error here: it comes back cut at 1,048,577 bytes and goes on to
    // parse_manifest.
    auto body = read_body_limited(*answer, kManifestBodyLimit, host);
    if (!body) return err(std::move(body).error());
    auto parsed = parse_manifest(*body);
    if (!parsed) return err(std::move(parsed).error());
    const Manifest& manifest = *parsed;

    const ManifestVerdict verdict = check_manifest(manifest, steps.running, job.site);
    if (const auto* error = std::get_if<UpdateError>(&verdict)) return err(*error);
    if (std::holds_alternative<UpToDate>(verdict)) {
        steps.log(fmt::format("up to date: {} ({}) offered, running {} ({})", shown(manifest.version), manifest.build,
                              steps.running.version, steps.running.build));
        return UpdateStatus{update_status::UpToDate{}};
    }
    // The verdict is neither an error nor UpToDate by now, so std::get finds the update. The
    // reference points into verdict, which has to live until the download is requested.
    const std::string& download = std::get<ApplicableUpdate>(verdict).download_url;
    // Compares the exact version text, and job.asked plays no part: a job with a skipped version
    // ends Idle even when the user asked.
    if (!job.skipped.empty() && job.skipped == manifest.version) {
        steps.log(fmt::format("{} is available but was skipped", shown(manifest.version)));
        return UpdateStatus{update_status::Idle{}};
    }

    steps.log(fmt::format("{} ({}) is available; downloading {}", shown(manifest.version), manifest.build,
                          manifest_text_for_display(download, kAddressShown)));
    // Published before the long request, so the page can show the download while this thread
    // waits; the repaint comes after the state is set.
    job.core->update.with([&](UpdateState& state) { state.status = update_status::Downloading{manifest}; });
    request_repaint(*job.core);

    auto zip_answer = get(download);
    if (!zip_answer) return err(release_download_error(zip_answer.error(), host, shown(manifest.version), steps.log));
    // The manifest's size is the limit. With size 1000 a longer body returns as 1001 bytes, so the
    // surplus stays visible to verify; a shorter one is returned as it is.
    auto zip = read_body_limited(*zip_answer, manifest.size, host);
    if (!zip) return err(std::move(zip).error());

    std::error_code ignored;
    std::filesystem::create_directories(job.staging, ignored);  // the staging steps report a failure

    // Must come before unpack and stage, so that bytes that fail verification are neither unpacked
    // nor staged.
    if (auto verified = steps.verify(*zip, manifest, job.release_key); !verified) {
        return err(std::move(verified).error());
    }
    steps.log(fmt::format("download verified: {} bytes, sha256 {}, signature ok", zip->size(), shown(manifest.sha256)));
    auto program = steps.unpack(*zip);
    if (!program) return err(std::move(program).error());
    auto staged = steps.stage(job.staging, manifest, *program);
    if (!staged) return err(std::move(staged).error());
    steps.log(fmt::format("staged {} ({}) at {}", shown(manifest.version), manifest.build,
                          path_to_utf8(staged->program)));
    return UpdateStatus{update_status::Ready{manifest, staged->program, staged->program_sha256}};
}

}  // namespace

Result<std::string, UpdateError> read_body_limited(HttpResponse& response, std::uint64_t limit,
                                                   std::string_view host) {
    // The one extra byte tells a body of exactly the limit from a longer one.
    const std::uint64_t bound = limit + 1;
    std::string body;
    char chunk[64 * 1024];
    while (body.size() < bound) {
        // Never asks past the bound. With a limit of 100,000 and full reads, the first asks for
        // 65,536 bytes and the second for 34,465.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, bound - body.size()));
        auto got = response.read(std::span<char>(chunk, want));
        if (!got) {
            return err(download_error(
                fmt::format("The connection to {} broke off ({}). It will be tried again later.", host, got.error())));
        }
        if (*got == 0) break;
        // The smaller count keeps append inside the chunk even if the reader reports more than it
        // was asked for.
        body.append(chunk, std::min(*got, want));
    }
    return body;
}

// Here 404 is quoted like other statuses, since a manifest has already named this version. The
// version goes into the text unchanged, so the caller escapes it first, as check_steps does.
UpdateError release_download_error(const HttpFailure& failure, std::string_view host, std::string_view version,
                                   const std::function<void(std::string_view)>& log) {
    if (failure.status != 0) {
        return download_error(fmt::format("{} answered {} for the download of version {}. It will be tried again later.",
                                          host, failure.status, version));
    }
    log(fmt::format("transport: {}", failure.description));
    return unreachable(host);
}

UpdateStatus run_update_check(const UpdateJob& job, const CheckSteps& steps) {
    auto result = check_steps(job, steps);
    if (result) return std::move(*result);
    // Logged before the error is moved into the status, because the move may empty the message.
    steps.log(fmt::format("check failed: {}", result.error().message));
    return update_status::Failed{std::move(result).error()};
}

void updates_thread_main_with(UpdateJob job, const CheckSteps& steps) {
    const CheckEnd end = finish_check(*job.core, run_update_check(job, steps));
    // Taken after the check has ended, and saved for failed checks too.
    const double now = steps.now();
    (void)change_prefs(*job.core, [&](Prefs& p) { p.last_update_check = now; });  // a failed save goes to app.log
    const std::string word = update_status_word(end.status);
    steps.log(fmt::format("check finished: {}", word));
    // Presence alone counts: a variable set to an empty value also prints the report.
    if (steps.env("CLIPBOARD_MANAGER_UPDATE_REPORT")) steps.print(fmt::format("update: {}\n", word));
    // The notice is for checks nobody asked for that ended Ready, and is left out while the Update
    // view is already showing.
    if (const auto* ready = std::get_if<update_status::Ready>(&end.status); ready && !end.asked) {
        if (current_view(*job.core) != View::Update) {
            steps.notice(*job.core, fmt::format("{} {} is ready", kProductName, shown(ready->manifest.version)),
                         fmt::format("You have {}. Click to see what's new and restart to update.",
                                     steps.running.version));
        }
    }
    request_repaint(*job.core);
}

}  // namespace tavrin
