#include "features/updater/update_transitions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "base/env.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/update_rules.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

namespace {

// Under the update lock: the part of a start that must happen with the test, so two callers
// can't both see "no check runs" and start two threads.
void mark_checking(UpdateState& state, bool asked) {
    state.checking = true;
    state.asked = asked;
    state.status = update_status::Checking{};
    state.skipped_during_check.reset();
}

// Under the update lock: a check that ended failed at `now` is the last check, and one that may
// work soon is tried again then when `retry_soon`.
void note_failed_check(UpdateState& state, const update_status::Failed& failed, double now, bool retry_soon) {
    state.last_failed = FailedCheck{now, failed.updating};
    if (retry_soon) state.next_auto_check = std::min(state.next_auto_check, now + kFailedCheckRetrySeconds);
}

// A message made for `worded` with the last sentence for `tried_again`; one that doesn't end with a
// sentence of passing_failure_ending says nothing of what comes next and stays.
void reword_passing_failure(std::string& message, bool worded, bool tried_again) {
    const std::string_view said = passing_failure_ending(worded);
    if (worded == tried_again || !message.ends_with(said)) return;
    message.replace(message.size() - said.size(), said.size(), passing_failure_ending(tried_again));
}

void launch_marked(const std::shared_ptr<Core>& core, bool asked, const JobSource& source,
                   const CheckLauncher& launch) {
    request_repaint(*core);
    UpdateJob job;
    job.skipped = asked ? std::string() : current_prefs(*core).skipped_version;
    job.site = source.site;
    job.release_key = source.release_key;
    job.staging = source.staging;
    job.core = core;
    job.asked = asked;
    job.tried_again = automatic_checks_run(*core, source.env);
    job.env = source.env;
    job.refused = core->update.with([](const UpdateState& state) { return state.refused; });
    const bool tried_again = job.tried_again;
    if (launch && launch(std::move(job))) return;
    // Nothing runs that would clear the flags: later starts test `checking`, so clear it here. A
    // thread may start at the next try: this failure may pass.
    const update_status::Failed failed{UpdateError{UpdateErrorKind::System, std::string(kCheckNotStarted)}};
    core->update.with([&](UpdateState& state) {
        state.checking = false;
        state.asked = false;
        state.status = failed;
        note_failed_check(state, failed, unix_seconds_now(), tried_again);
    });
    log_line(kUpdatesLog, fmt::format("check failed: {}", kCheckNotStarted));
    request_repaint(*core);
}

}  // namespace

AutoCheckEnv auto_check_env() {
    return AutoCheckEnv{.data_dir_set = data_dir_overridden(),
                        .site_overridden = env_native(kSiteAddressVariable).has_value()};
}

bool automatic_checks_run(const Core& core, const AutoCheckEnv& env) {
    if (!current_prefs(core).check_updates) return false;
    if (core.snapshot) return false;
    return !(env.data_dir_set && !env.site_overridden);
}

std::string_view passing_failure_ending(bool tried_again) {
    return tried_again ? "It will be tried again later." : "Check again from Software Update.";
}

double unix_seconds_now() {
    using namespace std::chrono;
    const auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return ticks <= 0 ? 0.0 : static_cast<double>(ticks) / 1e7;
}

JobSource real_job_source() {
    return JobSource{.site = site_address(),
                     .release_key = release_public_key(),
                     .staging = join_path(cache_dir(), "Updates"),
                     .env = auto_check_env()};
}

void start_update_check_with(const std::shared_ptr<Core>& core, bool asked, const JobSource& source,
                             const CheckLauncher& launch) {
    core->update.with([&](UpdateState& state) { mark_checking(state, asked); });
    launch_marked(core, asked, source, launch);
}

void check_updates_now_with(const std::shared_ptr<Core>& core, const JobSource& source,
                            const CheckLauncher& launch) {
    const bool start = core->update.with([](UpdateState& state) {
        state.install_message.reset();
        if (state.checking || std::holds_alternative<update_status::Ready>(state.status)) {
            state.asked = true;
            return false;
        }
        mark_checking(state, true);
        return true;
    });
    if (start) launch_marked(core, true, source, launch);
}

void auto_check_tick_with(const std::shared_ptr<Core>& core, double now, const JobSource& source,
                          const CheckLauncher& launch) {
    if (!automatic_checks_run(*core, source.env)) return;
    const bool start = core->update.with([&](UpdateState& state) {
        if (state.checking || std::holds_alternative<update_status::Ready>(state.status)) return false;
        if (state.next_auto_check > now) return false;
        state.next_auto_check = now + kAutoCheckIntervalSeconds;
        mark_checking(state, false);
        return true;
    });
    if (start) launch_marked(core, false, source, launch);
}

std::string update_status_word(const UpdateStatus& status) {
    struct Word {
        std::string operator()(const update_status::Idle&) const { return "idle"; }
        std::string operator()(const update_status::Checking&) const { return "checking"; }
        std::string operator()(const update_status::UpToDate&) const { return "up-to-date"; }
        std::string operator()(const update_status::Downloading& d) const {
            return fmt::format("downloading {} ({})", manifest_text_for_display(d.manifest.version), d.manifest.build);
        }
        std::string operator()(const update_status::Ready& r) const {
            return fmt::format("ready {} ({}) {}", manifest_text_for_display(r.manifest.version), r.manifest.build,
                               path_to_utf8(r.program));
        }
        std::string operator()(const update_status::Failed& f) const {
            return fmt::format("failed: {}", f.error.message);
        }
    };
    return std::visit(Word{}, status);
}

void dismiss_update(Core& core) {
    core.update.with([](UpdateState& state) {
        state.install_message.reset();
        state.installed_note.reset();
        const bool settled = std::holds_alternative<update_status::UpToDate>(state.status) ||
                             std::holds_alternative<update_status::Failed>(state.status);
        if (settled && !state.checking) state.status = update_status::Idle{};
    });
}

bool skip_update_version(Core& core, const UpdateStatus& drawn) {
    const Manifest* manifest = nullptr;
    if (const auto* d = std::get_if<update_status::Downloading>(&drawn)) manifest = &d->manifest;
    if (const auto* r = std::get_if<update_status::Ready>(&drawn)) manifest = &r->manifest;
    if (manifest == nullptr) return false;
    const std::string version = manifest->version;
    log_line(kUpdatesLog, fmt::format("skipping {}", manifest_text_for_display(version)));
    change_prefs(core, [&](Prefs& p) { p.skipped_version = version; });  // a failed write is logged
    core.update.with([&](UpdateState& state) {
        state.status = update_status::Idle{};
        state.install_message.reset();
        if (state.checking) state.skipped_during_check = version;
    });
    return true;
}

bool failure_may_pass(const UpdateError& error) { return error.kind == UpdateErrorKind::Download; }

bool refuses_the_release(const UpdateError& error) {
    switch (error.kind) {
        case UpdateErrorKind::System:
        case UpdateErrorKind::Signature:
        case UpdateErrorKind::Architecture:
        case UpdateErrorKind::Archive: return true;
        default: return false;
    }
}

CheckEnd finish_check(Core& core, UpdateStatus final_status, double now, const AutoCheckEnv& env,
                      bool worded_tried_again) {
    // Before the update lock: this reads the preferences under theirs.
    const bool tried_again = automatic_checks_run(core, env);
    if (auto* failed = std::get_if<update_status::Failed>(&final_status); failed && failure_may_pass(failed->error)) {
        reword_passing_failure(failed->error.message, worded_tried_again, tried_again);
    }
    return core.update.with([&](UpdateState& state) {
        // Only Downloading can be skipped, so this check was about that version: whatever it
        // found, the user has said no to it.
        if (state.skipped_during_check) final_status = update_status::Idle{};
        state.checking = false;
        state.skipped_during_check.reset();
        const auto* failed = std::get_if<update_status::Failed>(&final_status);
        if (failed != nullptr) {
            note_failed_check(state, *failed, now, tried_again && failure_may_pass(failed->error));
            // Downloading still holds the release whose download failed.
            const auto* fetched = std::get_if<update_status::Downloading>(&state.status);
            if (failed->updating && fetched != nullptr && refuses_the_release(failed->error)) {
                state.refused = RefusedRelease{fetched->manifest, failed->error};
            }
        } else {
            state.last_failed.reset();
        }
        state.status = final_status;
        CheckEnd end{std::move(final_status), state.asked};
        state.asked = false;
        return end;
    });
}

}  // namespace tavrin
