#include "features/updater/install.hpp"

#include <fmt/format.h>

#include "base/json.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/update_check.hpp"
#include "features/updater/update_rules.hpp"
#include "platform/folders/folders.hpp"
#include "platform/version/version.hpp"
#include "state/shared/core.hpp"
#include "state/shared/installed_note.hpp"
#include "state/shared/view_requests.hpp"

namespace tavrin {

// The text below is never longer than the release information it comes from, which is read within
// kManifestBodyLimit: the next start reads every note written here.
static_assert(kInstalledNoteLimit >= kManifestBodyLimit);

std::string installed_json_text(const Manifest& manifest, std::string_view from_version) {
    json::Value notes = json::Value::array();
    for (const auto& note : manifest.notes) notes.push(json::Value(note));
    json::Value out = json::Value::object();
    out.set("build", json::Value::from_u64(manifest.build));
    out.set("from", json::Value(from_version));
    out.set("notes", std::move(notes));
    out.set("to", json::Value(manifest.version));
    return json::write_compact(out);
}

std::string install_failed_message(std::string_view reason, std::string_view running_version) {
    return fmt::format("The update couldn’t be installed: {}. You are still using {}, unchanged.", reason,
                       running_version);
}

std::string install_failed_message(const InstallFailure& failure, std::string_view running_version,
                                   const std::filesystem::path& program) {
    if (!failure.previous_program) return install_failed_message(failure.reason, running_version);
    return fmt::format(
        "The update couldn’t be installed: {}. The previous program couldn’t be put back either: it is now {}. Rename "
        "it to “{}”, or {} won’t start again once it quits.",
        failure.reason, path_to_utf8(*failure.previous_program), path_to_utf8(program.filename()), kProductName);
}

std::string install_failed_log_line(const InstallFailure& failure) {
    if (!failure.previous_program) {
        return fmt::format("install failed, the previous program is unchanged: {}", failure.reason);
    }
    return fmt::format("install failed, the previous program is left at {}: {}",
                       path_to_utf8(*failure.previous_program), failure.reason);
}

namespace {

// Renames the previous program back, again and again while something holds it.
Status<std::string> rename_back(const std::filesystem::path& program, const std::filesystem::path& old_program,
                                const InstallSteps& steps, bool clear_program_path) {
    Status<std::string> back = err(std::string());
    for (int attempt = 0; attempt < kPutBackAttempts; ++attempt) {
        if (attempt > 0) steps.pause(kPutBackPause);
        if (clear_program_path) (void)steps.delete_file(program);
        back = steps.rename(old_program, program);
        if (back) break;
    }
    steps.log(fmt::format("put the previous program back: {}", back ? "done" : "FAILED"));
    return back;
}

InstallFailure failure(std::string reason) { return InstallFailure{std::move(reason), std::nullopt}; }

// The failure after a put-back: where the previous program still lies when that failed.
InstallFailure failure_after(std::string reason, const Status<std::string>& back,
                             const std::filesystem::path& old_path) {
    if (back) return failure(std::move(reason));
    return InstallFailure{std::move(reason), old_path};
}

}  // namespace

Status<std::string> put_previous_program_back(const std::filesystem::path& program,
                                              const std::filesystem::path& old_program, const InstallSteps& steps) {
    return rename_back(program, old_program, steps, true);
}

Status<InstallFailure> swap_and_start(const InstallPlan& plan, const InstallSteps& steps) {
    const std::string program_text = path_to_utf8(plan.program);
    steps.log(fmt::format("installing {} ({}) over {} ({})", manifest_text_for_display(plan.manifest.version),
                          plan.manifest.build, plan.running_version, plan.running_build));
    const auto old_path = path_with_suffix(plan.program, ".old");
    const auto new_path = path_with_suffix(plan.program, ".new");
    // An earlier attempt whose put-back failed left ".old" as the only program: it goes back first,
    // and is never deleted as a leftover.
    if (!steps.exists(plan.program) && steps.exists(old_path)) {
        auto back = rename_back(plan.program, old_path, steps, false);
        if (!back) {
            return err(failure_after(fmt::format("couldn’t put the previous program back at {} ({})", program_text,
                                                 back.error()),
                                     back, old_path));
        }
    }
    (void)steps.delete_file(old_path);
    (void)steps.delete_file(new_path);

    // The staged file waited in a folder the user can write to: it is only copied when it still holds the
    // verified bytes, and what lands at the program path is compared again below.
    const auto staged = steps.read_file(plan.staged);
    if (!staged || plan.staged_sha256.empty() || sha256_hex(*staged) != plan.staged_sha256) {
        return err(failure("the installed program isn’t the downloaded one"));
    }
    if (auto copied = steps.copy_file(plan.staged, new_path); !copied) {
        return err(failure(fmt::format("couldn’t copy it next to {} ({})", program_text, copied.error())));
    }
    steps.log(fmt::format("copied the new program to {}", path_to_utf8(new_path)));
    if (auto aside = steps.rename(plan.program, old_path); !aside) {
        (void)steps.delete_file(new_path);
        return err(failure(fmt::format("couldn’t rename {} ({})", program_text, aside.error())));
    }
    steps.log(fmt::format("renamed the running program to {}", path_to_utf8(old_path)));
    if (auto in_place = steps.rename(new_path, plan.program); !in_place) {
        auto back = rename_back(plan.program, old_path, steps, false);
        (void)steps.delete_file(new_path);
        return err(failure_after(fmt::format("couldn’t move the new program into place ({})", in_place.error()), back,
                                 old_path));
    }
    steps.log(fmt::format("moved the new program to {}", program_text));

    const auto installed = steps.read_file(plan.program);
    if (!installed || sha256_hex(*installed) != plan.staged_sha256) {
        auto back = put_previous_program_back(plan.program, old_path, steps);
        return err(failure_after("the installed program isn’t the downloaded one", back, old_path));
    }
    // Losing this file only loses the after-update note.
    (void)steps.write_file(plan.installed_json, installed_json_text(plan.manifest, plan.running_version));
    if (auto started = steps.start_program(plan.program, plan.pid); !started) {
        (void)steps.delete_file(plan.installed_json);
        auto back = put_previous_program_back(plan.program, old_path, steps);
        return err(failure_after(fmt::format("the new version couldn’t be started ({})", started.error()), back,
                                 old_path));
    }
    steps.log(fmt::format("started {} --wait-pid={}", program_text, plan.pid));
    steps.log(fmt::format("installed {}; restarting", program_text));
    return ok_unit;
}

namespace {

void fail_install(Core& core, const InstallFailure& failure, const std::filesystem::path& program,
                  const InstallSteps& steps) {
    steps.log(install_failed_log_line(failure));
    const std::string message = install_failed_message(failure, kVersion, program);
    core.update.with([&](UpdateState& state) { state.install_message = message; });
    request_view(core, View::Update);
}

}  // namespace

void install_update_with(Core& core, const InstallProcess& process, const InstallSteps& steps) {
    const UpdateState state = core.update.get();
    const auto* ready = std::get_if<update_status::Ready>(&state.status);
    if (ready == nullptr) return;
    if (is_recording(core)) {
        steps.log(fmt::format("restart to update waits: {}", kRecordingBlocksInstall));
        core.update.with([](UpdateState& s) { s.install_message = std::string(kRecordingBlocksInstall); });
        request_view(core, View::Update);
        return;
    }
    if (!process.program) {
        steps.log(fmt::format("installing {} ({}) over {} ({})", manifest_text_for_display(ready->manifest.version),
                              ready->manifest.build, kVersion, kBuild));
        fail_install(core,
                     InstallFailure{fmt::format("the program’s location is unknown ({})",
                                                os_error_text(static_cast<int>(process.program.error()))),
                                    std::nullopt},
                     std::filesystem::path(), steps);
        return;
    }
    const std::filesystem::path& program = process.program.value();
    InstallPlan plan{program,         ready->program,        ready->program_sha256,  ready->manifest,
                     std::string(kVersion), std::string(kBuild), installed_json_path(), process.pid};
    auto done = swap_and_start(plan, steps);
    if (!done) {
        fail_install(core, done.error(), program, steps);
        return;
    }
    // The new copy waits for this one to end (--wait-pid): the one quit ends it, also with no shell.
    if (process.quit) process.quit(core);
}

}  // namespace tavrin
