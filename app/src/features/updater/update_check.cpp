#include "features/updater/update_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <variant>

#include "base/seconds.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"

namespace tavrin {

namespace {

// An address is longer than the other texts; it is cut later so the log still names the file.
constexpr std::size_t kAddressShown = 240;

UpdateError download_error(std::string message) { return UpdateError{UpdateErrorKind::Download, std::move(message)}; }

UpdateError unreachable(std::string_view host) {
    return download_error(fmt::format("{} can’t be reached. Check the internet connection, then try again.", host));
}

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

// A request that ran out of time. The log names what gave up; the page says the site was too slow.
UpdateError too_slow_error(std::string message) { return download_error(std::move(message)); }

UpdateError manifest_too_slow(std::string_view host, bool tried_again) {
    return too_slow_error(fmt::format("{} took too long to answer when asked for the latest release. {}", host,
                                      passing_failure_ending(tried_again)));
}

UpdateError download_too_slow(std::string_view host, std::string_view version, bool tried_again) {
    return too_slow_error(fmt::format("{} took too long to send the download of version {}. {}", host, version,
                                      passing_failure_ending(tried_again)));
}

// Steps 1 to 19 of a check; an error ends it Failed. `updating` turns true once a release is being
// downloaded: a failure from then on is the update's, not the check's.
Result<UpdateStatus, UpdateError> check_steps(const UpdateJob& job, const CheckSteps& steps, bool& updating) {
    const std::string host = host_of(job.site);
    const std::string address = manifest_address(job.site);
    steps.log(fmt::format("checking {} ({})", address, job.asked ? "asked" : "automatic"));
    HttpGet get = steps.make_client();

    const Deadline manifest_deadline{steps.steady, steps.steady() + steps.deadlines.manifest};
    const UpdateError manifest_late = manifest_too_slow(host, job.tried_again);
    const auto gave_up = [&](std::string_view what, std::chrono::milliseconds budget) {
        steps.log(fmt::format("gave up on {} after {} s", what, seconds_up(budget)));
    };
    auto answer = get(address, steps.deadlines.manifest);
    if (!answer) {
        if (manifest_deadline.passed()) {
            gave_up(address, steps.deadlines.manifest);
            return err(manifest_late);
        }
        return err(manifest_request_error(answer.error(), host, steps.log));
    }
    auto body = read_body_limited(*answer, kManifestBodyLimit, host, job.tried_again, &manifest_deadline,
                                  &manifest_late);
    if (!body) {
        if (body.error() == manifest_late) gave_up(address, steps.deadlines.manifest);
        return err(std::move(body).error());
    }
    auto parsed = parse_manifest(*body);
    if (!parsed) return err(std::move(parsed).error());
    const Manifest& manifest = *parsed;
    const std::string version_shown = manifest_text_for_display(manifest.version);

    const ManifestVerdict verdict = check_manifest(manifest, steps.running, job.site);
    if (const auto* error = std::get_if<UpdateError>(&verdict)) return err(*error);
    if (std::holds_alternative<UpToDate>(verdict)) {
        steps.log(fmt::format("up to date: {} ({}) offered, running {} ({})", version_shown, manifest.build,
                              steps.running.version, steps.running.build));
        return UpdateStatus{update_status::UpToDate{}};
    }
    const std::string& download = std::get<ApplicableUpdate>(verdict).download_url;
    if (!job.skipped.empty() && job.skipped == manifest.version) {
        steps.log(fmt::format("{} is available but was skipped", version_shown));
        return UpdateStatus{update_status::Idle{}};
    }
    if (const auto& refused = job.refused; refused && refused->manifest == manifest) {
        steps.log(fmt::format("{} ({}) was refused before and is not downloaded again", version_shown,
                              manifest.build));
        updating = true;
        return err(refused->error);
    }

    steps.log(fmt::format("{} ({}) is available; downloading {}", version_shown, manifest.build,
                          manifest_text_for_display(download, kAddressShown)));
    updating = true;
    job.core->update.with([&](UpdateState& state) { state.status = update_status::Downloading{manifest}; });
    request_repaint(*job.core);

    const std::chrono::milliseconds budget = download_deadline(steps.deadlines, manifest.size);
    const Deadline zip_deadline{steps.steady, steps.steady() + budget};
    const UpdateError zip_late = download_too_slow(host, version_shown, job.tried_again);
    const std::string download_shown = manifest_text_for_display(download, kAddressShown);
    auto zip_answer = get(download, budget);
    if (!zip_answer) {
        if (zip_deadline.passed()) {
            gave_up(download_shown, budget);
            return err(zip_late);
        }
        return err(release_download_error(zip_answer.error(), host, version_shown, job.tried_again, steps.log));
    }
    auto zip = read_body_limited(*zip_answer, manifest.size, host, job.tried_again, &zip_deadline, &zip_late);
    if (!zip) {
        if (zip.error() == zip_late) gave_up(download_shown, budget);
        return err(std::move(zip).error());
    }

    std::error_code ignored;
    std::filesystem::create_directories(job.staging, ignored);  // the staging steps report a failure

    if (auto verified = steps.verify(*zip, manifest, job.release_key); !verified) {
        return err(std::move(verified).error());
    }
    steps.log(fmt::format("download verified: {} bytes, sha256 {}, signature ok", zip->size(),
                          manifest_text_for_display(manifest.sha256)));
    auto program = steps.unpack(*zip);
    if (!program) return err(std::move(program).error());
    zip = std::string();  // the zip's memory isn't needed past here
    if (auto fits = check_program_runs_here(*program, steps.running.windows, manifest); !fits) {
        return err(std::move(fits).error());
    }
    auto staged = steps.stage(job.staging, manifest, *program);
    if (!staged) return err(std::move(staged).error());
    steps.log(fmt::format("staged {} ({}) at {}", version_shown, manifest.build,
                          path_to_utf8(staged->program)));
    return UpdateStatus{update_status::Ready{manifest, staged->program, staged->program_sha256}};
}

}  // namespace

RequestDeadlines request_deadlines(std::optional<std::string_view> cap_seconds) {
    RequestDeadlines d;
    if (!cap_seconds) return d;
    const auto seconds = parse_decimal_u32(trim_white_space(*cap_seconds));
    if (!seconds || *seconds == 0) return d;
    const std::chrono::milliseconds cap{static_cast<std::int64_t>(*seconds) * 1000};
    d.manifest = std::min(d.manifest, cap);
    d.download = std::min(d.download, cap);
    d.slowest_download_bytes_per_second = 0;  // the cap is the whole time, whatever the size
    return d;
}

std::chrono::milliseconds download_deadline(const RequestDeadlines& deadlines, std::uint64_t size) {
    if (deadlines.slowest_download_bytes_per_second == 0) return deadlines.download;
    const std::uint64_t extra_ms = size / deadlines.slowest_download_bytes_per_second * 1000;
    return deadlines.download + std::chrono::milliseconds{static_cast<std::int64_t>(extra_ms)};
}

UpdateError out_of_memory_error(bool tried_again) {
    return download_error(fmt::format("There isn’t enough memory to download the update. {}",
                                      passing_failure_ending(tried_again)));
}

Result<std::string, UpdateError> read_body_limited(HttpResponse& response, std::uint64_t limit,
                                                   std::string_view host, bool tried_again, const Deadline* deadline,
                                                   const UpdateError* too_slow) {
    const std::uint64_t bound = limit + 1;
    std::string body;
    // The whole bound at once: appends within it never reallocate, so nothing beyond it is ever
    // held. (Grown step by step, the buffer would double past the bound at its last byte.) Only
    // what arrives is written, so an announcement bigger than its body costs no more than that.
    body.reserve(static_cast<std::size_t>(bound));
    const auto late = [&] { return deadline != nullptr && too_slow != nullptr && deadline->passed(); };
    char chunk[64 * 1024];
    while (body.size() < bound) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, bound - body.size()));
        auto got = response.read(std::span<char>(chunk, want));
        if (!got) {
            if (late()) return err(*too_slow);
            return err(download_error(fmt::format("The connection to {} broke off ({}). {}", host, got.error(),
                                                  passing_failure_ending(tried_again))));
        }
        if (*got == 0) break;
        body.append(chunk, std::min(*got, want));
        if (body.size() < bound && late()) return err(*too_slow);
    }
    return body;
}

UpdateError release_download_error(const HttpFailure& failure, std::string_view host, std::string_view version,
                                   bool tried_again, const std::function<void(std::string_view)>& log) {
    if (failure.status != 0) {
        return download_error(fmt::format("{} answered {} for the download of version {}. {}", host, failure.status,
                                          version, passing_failure_ending(tried_again)));
    }
    log(fmt::format("transport: {}", failure.description));
    return unreachable(host);
}

UpdateStatus run_update_check(const UpdateJob& job, const CheckSteps& steps) {
    std::optional<Result<UpdateStatus, UpdateError>> result;
    bool updating = false;
    try {
        result.emplace(check_steps(job, steps, updating));
    } catch (const std::bad_alloc&) {
        // The buffers of the check are gone by now, so the end of the check has room again.
        result.emplace(err(out_of_memory_error(job.tried_again)));
    }
    if (*result) return std::move(**result);
    steps.log(fmt::format("check failed: {}", result->error().message));
    return update_status::Failed{std::move(*result).error(), updating};
}

void updates_thread_main_with(UpdateJob job, const CheckSteps& steps) {
    UpdateStatus status = run_update_check(job, steps);
    const double now = steps.now();
    const CheckEnd end = finish_check(*job.core, std::move(status), now, job.env, job.tried_again);
    // Only a check that worked is the last check: a failed one is shown as such, and tried again at
    // the next automatic check, which finish_check brought within the hour for a failure that may
    // pass; with automatic checks off, only when the user asks. A failed write of the preferences
    // goes to app.log.
    if (!std::holds_alternative<update_status::Failed>(end.status)) change_prefs(*job.core, [&](Prefs& p) { p.last_update_check = now; });
    const std::string word = update_status_word(end.status);
    steps.log(fmt::format("check finished: {}", word));
    if (steps.env("CLIPBOARD_MANAGER_UPDATE_REPORT")) steps.print(fmt::format("update: {}\n", word));
    if (const auto* ready = std::get_if<update_status::Ready>(&end.status); ready && !end.asked) {
        if (current_view(*job.core) != View::Update) {
            steps.notice(
                *job.core,
                fmt::format("{} {} is ready", kProductName, manifest_text_for_display(ready->manifest.version)),
                fmt::format("You have {}. Click to see what's new and restart to update.", steps.running.version));
        }
    }
    request_repaint(*job.core);
}

}  // namespace tavrin
