// The thread "updates" with its real steps: WinHTTP, the release checks, the staging folder,
// updates.log, the console and the notification balloon.
#include <chrono>

#include "base/env.hpp"
#include "base/start_thread.hpp"
#include "features/updater/download_check.hpp"
#include "features/updater/update_check.hpp"
#include "features/updater/winhttp_client_win.hpp"
#include "platform/console/console.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/windows_version.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

namespace {

CheckSteps real_check_steps() {
    const WindowsVersion windows = windows_version();
    CheckSteps s;
    s.running = this_program({windows.major, windows.minor, windows.build});
    s.make_client = [agent = update_user_agent(s.running)] { return make_winhttp_client(agent); };
    s.verify = [](std::string_view zip, const Manifest& m, std::string_view key) { return verify_download(zip, m, key); };
    s.unpack = [](std::string_view zip) { return unpack_program(zip); };
    s.stage = [](const std::filesystem::path& updates, const Manifest& m, std::string_view program) {
        return stage_program(updates, m, program);
    };
    s.log = [](std::string_view line) { log_line(kUpdatesLog, line); };
    s.print = [](std::string_view line) { console_write(line); };
    s.env = [](std::string_view name) { return env_var(name); };
    s.now = [] { return unix_seconds_now(); };
    s.steady = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    };
    const auto cap = env_var(kUpdateDeadlineVariable);
    s.deadlines = request_deadlines(cap ? std::optional<std::string_view>(*cap) : std::nullopt);
    s.notice = [](const Core& core, std::string_view title, std::string_view text) {
        post_notice(core, title, text, notice_action::OpenUpdate{});
    };
    return s;
}

}  // namespace

CheckLauncher real_check_launcher() {
    return [](UpdateJob job) {
        return start_detached_thread("updates", [job = std::move(job)]() mutable {
                   updates_thread_main_with(std::move(job), real_check_steps());
               }).ok();
    };
}

}  // namespace tavrin
