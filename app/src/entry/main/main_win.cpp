// Program entry: reads the command line once, runs a console mode or the start-up routine, and
// turns the outcome into the exit code.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "entry/capture_mode/capture_mode_win.hpp"
#include "entry/main/args.hpp"
#include "entry/main/startup.hpp"
#include "entry/selftest/selftest.hpp"
#include "features/recording/probe_command_win.hpp"
#include "platform/console/console.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/process_end_win.hpp"
#include "platform/version/version.hpp"

namespace {

// The whole command line, the program's path first, as UTF-8.
std::vector<std::string> command_line_arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(tavrin::wide_to_utf8(argv[i]));
    LocalFree(argv);
    return args;
}

void report_start_error(const tavrin::LaunchPlan& plan, const std::string& error) {
    tavrin::log_line(tavrin::kAppLog, tavrin::start_error_log_line(error));
    if (plan.snapshot_named) {
        tavrin::console_write(tavrin::start_error_console_line(error));
        return;
    }
    const std::wstring text = tavrin::utf8_to_wide(tavrin::start_error_box_text(error));
    const std::wstring caption = tavrin::utf8_to_wide(tavrin::kProductName);
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

int program_main() {
    // Before anything reads a folder: the folders named relative to where this start happened stay
    // those folders for every later read and for the copy an update starts in the program's folder.
    tavrin::make_folder_variables_absolute();
    const tavrin::LaunchPlan plan = tavrin::plan_launch(command_line_arguments());
    switch (plan.mode) {
        case tavrin::LaunchMode::Version:
            tavrin::console_write(tavrin::version_text() + "\n");
            return 0;
        case tavrin::LaunchMode::SelfTest:
            return tavrin::run_self_test(tavrin::console_write) ? 0 : 1;
        case tavrin::LaunchMode::Probe:
            return tavrin::recording::run_probe_command(plan.probe_video, plan.probe_frame);
        case tavrin::LaunchMode::TestCapture:
            return tavrin::run_capture_test(tavrin::path_from_utf8(plan.capture_folder), plan.capture_keep) ? 0 : 1;
        case tavrin::LaunchMode::Start:
            break;
    }
    if (plan.wait_pid) tavrin::wait_for_previous_copy(*plan.wait_pid);
    auto outcome = tavrin::run(plan.snapshot_folder, plan.background, plan.wait_pid.has_value());
    if (outcome) return 0;
    report_start_error(plan, outcome.error());
    return 1;
}

}  // namespace

// The process ends here, without the C runtime's exit: threads of the program may still run.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { tavrin::end_process(program_main()); }
