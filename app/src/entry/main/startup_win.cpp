// The start-up routine on Windows: single instance, engine, Core, update leftovers, the shell
// thread and the main thread's event loop.
#include <windows.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/handles_win.hpp"
#include "base/os_error.hpp"
#include "base/start_thread.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"
#include "entry/main/startup.hpp"
#include "entry/main/startup_win.hpp"
#include "entry/selftest/selftest.hpp"
#include "features/capture/capture_files.hpp"
#include "features/shell/engine_problems.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_thread.hpp"
#include "features/updater/leftovers.hpp"
#include "features/updater/staging.hpp"
#include "gui/app/gui.hpp"
#include "gui/preview/preview_open.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/folder_cleanup.hpp"
#include "platform/sys/process_end_win.hpp"
#include "platform/sys/sign_in.hpp"
#include "state/engine_client/demo_items.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/core.hpp"
#include "state/shared/installed_note.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

namespace {

// Starts the thread that keeps trying to delete the previous program.
bool start_retry_thread(std::filesystem::path old_program) {
    return start_detached_thread("old-program", [old_program = std::move(old_program)]() mutable {
               remove_previous_program(std::move(old_program));
           }).ok();
}

// Every normal copy holds the lock of its cache folder for its whole life (the handle is never
// closed); true when this copy made it, so no other copy uses the folder.
bool first_on_cache_folder(const std::filesystem::path& cache) {
    const std::wstring name = utf8_to_wide(cache_lock_name(canonical_folder_text(cache)));
    HANDLE lock = CreateMutexW(nullptr, FALSE, name.c_str());
    return lock != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

void remove_update_leftovers() {
    const auto cache = cache_dir();
    // Not cache_subdir: a missing Updates folder is no error and needn't be made.
    const std::filesystem::path updates = join_path(cache, "Updates");
    std::vector<std::string> removed;
    // Only a note the start could read: never what a link of that name leads to, nor one too large
    // that the start couldn't move aside and said it left as it is.
    if (remove_installed_note(installed_json_path())) removed.emplace_back("installed.json");
    // Another copy on another data folder may share the cache folder, and its staged update lies in
    // Updates, its save of the kept copies' list in Captures: only the first copy on the folder
    // clears them.
    if (first_on_cache_folder(cache)) {
        for (std::string& name : remove_staged_programs(updates)) removed.push_back(std::move(name));
        const std::filesystem::path captures = join_path(cache, kKeptCapturesFolder);
        if (const std::vector<std::string> unfinished = remove_unfinished_list_saves(captures); !unfinished.empty())
            log_line(kCaptureLog, cleanup_log_line(path_to_utf8(captures), unfinished));
    } else {
        log_line(kUpdatesLog, fmt::format("another copy uses the cache folder {}; its Updates folder is left alone",
                                          path_to_utf8(cache)));
    }
    if (!removed.empty()) log_line(kUpdatesLog, cleanup_log_line(path_to_utf8(updates), removed));
    auto program = program_path();
    if (!program) return;
    remove_program_leftovers(*program, real_retry_steps(), start_retry_thread);
}

// The "shell" thread, made as soon as this copy knows it runs alone. Before its turn it only opens
// its own connection to the window system: under Wine the first window of a thread opens an X
// connection and reads the keyboard (about 40 ms), and the first of the process loads the X
// driver; made here, that runs while the engine opens instead of after "watch.start". The shell's
// own work (window, icon, shortcuts, report) starts only when Core is handed over, in its place in
// the start-up order. A thread never handed over ends when this object goes (a start-up error).
class ShellThread {
public:
    ShellThread() {
        auto [go, wait] = make_channel<HandOver>();
        auto started = start_detached_thread("shell", [wait = std::move(wait)]() mutable {
            // GetCursorPos is the cheapest call that sets up the thread's window-system
            // connection; on Windows it costs next to nothing.
            POINT pointer{};
            GetCursorPos(&pointer);
            std::optional<HandOver> handed;
            for (;;) {
                const RecvStatus status = wait.recv_for(std::chrono::hours(1), &handed);
                if (status == RecvStatus::Received) break;
                if (status == RecvStatus::Closed) return;
            }
            auto open_in_preview = [core = handed->core](FinishedCapture capture) {
                return gui::preview::open_capture_in_preview(*core, std::move(capture));
            };
            shell_thread_main(std::move(handed->report), std::move(handed->core), !handed->background,
                              std::move(open_in_preview));
        });
        // No thread: the start goes on without the shell, and without waiting for it.
        if (!started) return;
        go_ = std::move(go);
    }

    // Starts the shell's work and waits for its report, at most kShellReportWait.
    void start(const std::shared_ptr<Core>& core, bool background) {
        auto [report, started] = make_channel<std::monostate>();
        if (!go_.send(HandOver{std::move(report), core, background})) {
            core->quit.shell_ended.set();  // no shell thread: none to wait for at the end
            return;
        }
        go_ = Sender<HandOver>();
        (void)started.recv_for(kShellReportWait);
    }

private:
    struct HandOver {
        ShellStartSender report;
        std::shared_ptr<Core> core;
        bool background = false;
    };
    Sender<HandOver> go_;
};

struct Started {
    std::shared_ptr<Core> core;
    bool fixture = false;
    std::shared_ptr<EngineEventRelay> engine_events;  // normal mode only
    std::optional<std::string> prefs_problem;         // windows-settings.json couldn't be used
};

Result<Started, std::string> start_normal(UiEventSender sender) {
    const auto data = data_dir();
    PrefsLoad loaded = load_prefs_reporting(data);
    Prefs prefs = std::move(loaded.prefs);
    const bool fixture = uses_test_pasteboard();
    auto relay = std::make_shared<EngineEventRelay>(notice_poster(notice_action::None{}));
    auto engine = start_engine(data, fixture, relay_handler(relay));
    if (!engine) return err(data_folder_start_error(engine.error(), path_to_utf8(data), data_dir_overridden()));
    if (fixture) {
        auto list = history_list(*engine);
        if (list && list->items.empty()) seed_demo_items(*engine, data);
    }
    set_up_sign_in_once(
        prefs, data_dir_overridden(), [] { (void)set_start_at_sign_in(true); },
        [&data](const Prefs& p) { (void)save_prefs(p, data); });
    auto core = new_core(std::move(*engine), std::move(prefs), data, std::move(sender), false);
    return Started{std::move(core), fixture, std::move(relay), std::move(loaded.problem)};
}

// How long the end of a snapshot run waits for the engine to let go of its data folder.
constexpr std::chrono::milliseconds kSnapshotEngineClose{5000};

// The snapshot's own data folder (SelfTest\snapshot-<pid>) goes once the engine has let go of it,
// never following a link out of it; SelfTest too when that left it empty.
void remove_snapshot_data(const Core& core) {
    if (core.engine.engine != nullptr && !core.engine.engine->close(kSnapshotEngineClose)) return;
    remove_test_folder(core.data_dir);
    remove_test_folders(self_test_folder());
}

Result<Started, std::string> start_snapshot(const std::string& folder, UiEventSender sender) {
    if (auto made = make_snapshot_folder(folder); !made) return err(std::move(made).error());
    const auto data = make_test_folder("snapshot");
    auto engine = start_engine(data, true, {});
    if (!engine) return err(std::move(engine).error());
    seed_demo_items(*engine, data);
    auto core = new_core(std::move(*engine), Prefs{}, data, std::move(sender), true);
    return Started{std::move(core), true};
}

}  // namespace

namespace {

HWND shell_window_titled(const std::string& title) {
    const std::wstring klass = utf8_to_wide(kShellWindowClass);
    return FindWindowW(klass.c_str(), utf8_to_wide(title).c_str());
}

// Only the running copy may take the foreground, not every process.
void allow_foreground_to_owner(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != 0) AllowSetForegroundWindow(pid);
}

// How long the copy that asks has to answer: it answers from its question's loop at once.
constexpr UINT kQuestionAnswerWaitMs = 5000;

}  // namespace

bool signal_running_copy(std::string_view instance_id) {
    HWND window = shell_window_titled(std::string(instance_id));
    if (window == nullptr) return false;
    allow_foreground_to_owner(window);
    return PostMessageW(window, message_id(ShellMessage::ShowHistory), 0, 0) != FALSE;
}

HWND__* asking_copy_window(std::string_view instance_id) {
    return shell_window_titled(asking_shell_title(instance_id));
}

AskingCopy asking_copy(std::string_view instance_id) {
    HWND window = asking_copy_window(instance_id);
    if (window == nullptr) return AskingCopy::none;
    DWORD_PTR answer = 0;
    const LRESULT sent =
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kQuestionAnswerWaitMs, &answer);
    return sent != 0 ? AskingCopy::answers : AskingCopy::hung;
}

bool bring_question_forward(std::string_view instance_id) {
    HWND window = asking_copy_window(instance_id);
    if (window == nullptr) return false;
    allow_foreground_to_owner(window);
    // Sent, not posted: only an answer says the question is there (it may have just been answered,
    // and the quit then goes on without looking at its messages).
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(window, message_id(ShellMessage::ShowHistory), 0, 0,
                                             SMTO_ABORTIFHUNG, kQuestionAnswerWaitMs, &answer);
    return sent != 0 && static_cast<std::intptr_t>(answer) == kQuestionInFront;
}

NameAnswer take_single_instance_name(std::string_view mutex_name) {
    const std::wstring name = utf8_to_wide(mutex_name);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD code = GetLastError();
    if (mutex == nullptr) return NameAnswer{NameTake::failed, os_error_text(static_cast<int>(code))};
    if (code == ERROR_ALREADY_EXISTS) {
        // A handle of ours would keep the name alive: a copy waiting for it must not hold it.
        CloseHandle(mutex);
        return NameAnswer{NameTake::held, {}};
    }
    // Closed only by the quit, once nothing of this copy uses the data folder any more; else the name
    // stays taken until the process ends.
    auto closed = std::make_shared<std::atomic<bool>>(false);
    return NameAnswer{NameTake::ours, {}, [mutex, closed] {
                          if (!closed->exchange(true)) CloseHandle(mutex);
                      }};
}

InstanceSteps real_instance_steps(std::string_view instance_id, std::shared_ptr<std::function<void()>> release) {
    InstanceSteps steps;
    const std::string mutex_name = single_instance_mutex_name(instance_id);
    steps.take = [mutex_name, release] {
        NameAnswer answer = take_single_instance_name(mutex_name);
        if (release && answer.take == NameTake::ours) *release = answer.release;
        return answer;
    };
    steps.tell_running_copy = [id = std::string(instance_id)] { return signal_running_copy(id); };
    steps.running_copy_asks = [id = std::string(instance_id)] { return asking_copy(id); };
    steps.bring_question_forward = [id = std::string(instance_id)] { return bring_question_forward(id); };
    steps.pause = [](std::chrono::milliseconds pause) { Sleep(static_cast<DWORD>(pause.count())); };
    steps.clock = [] {
        return std::chrono::milliseconds{static_cast<std::int64_t>(GetTickCount64())};
    };
    steps.log = [](std::string_view line) { log_line(kUpdatesLog, line); };
    return steps;
}

void wait_for_previous_copy(std::uint32_t pid) {
    KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) return;
    const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(kPreviousCopyWait.count()));
    process.reset();
    log_line(kUpdatesLog, previous_copy_wait_line(pid, waited == WAIT_OBJECT_0));
}

Status<std::string> run(const std::optional<std::string>& snapshot_folder, bool background, bool after_update) {
    auto [sender, receiver] = make_ui_event_channel();

    Result<Started, std::string> started = err(std::string());
    std::optional<ShellThread> shell;
    auto release_name = std::make_shared<std::function<void()>>();
    if (snapshot_folder) {
        started = start_snapshot(*snapshot_folder, std::move(sender));
    } else {
        const std::string instance = instance_name();
        auto claimed = claim_single_instance(single_instance_mutex_name(instance), after_update,
                                             real_instance_steps(instance, release_name));
        if (!claimed) return err(std::move(claimed).error());
        if (*claimed != InstanceOutcome::ours) return ok_unit;
        shell.emplace();
        started = start_normal(std::move(sender));
    }
    if (!started) return err(std::move(started).error());
    const std::shared_ptr<Core> core = started->core;

    publish_core(core);
    if (*release_name) core->quit.release_instance.fill(*release_name);
    // Only the copy that holds the single-instance name may clear Updates: a snapshot run beside a
    // running copy would delete that copy's staged update.
    if (!snapshot_folder) remove_update_leftovers();
    if (snapshot_folder) {
        using namespace std::chrono;
        const auto start_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        auto run = gui::make_snapshot_run(path_from_utf8(*snapshot_folder), start_ms);
        run.at_end = [core] { remove_snapshot_data(*core); };
        return gui::run_gui(core, std::move(receiver), std::move(run));
    }
    if (!started->fixture) {
        auto watching = engine_request(core->engine, "watch.start", json::Value::object());
        if (!watching) return err(std::move(watching).error());
    }
    shell->start(core, background);
    // The shell window now shows balloons: what the engine found wrong at opening reaches the user,
    // and so does a preferences file that couldn't be used (its balloon opens Settings).
    if (started->engine_events) started->engine_events->start_reporting(core);
    if (started->prefs_problem) {
        report_prefs_problem(*core, *started->prefs_problem, notice_poster(notice_action::OpenSettings{}));
    }
    // A log that is someone else's file is passed by: said once, since its lines would say nothing.
    const std::filesystem::path logs = join_path(cache_dir(), "Logs");
    if (const std::vector<std::string> left = logs_left_alone(logs); !left.empty()) {
        report_logs_problem(*core, logs_left_alone_text(left, path_to_utf8(logs)),
                            notice_poster(notice_action::None{}));
    }
    log_line(kAppLog, started_line());
    auto ended = gui::run_gui(core, std::move(receiver), std::nullopt);
    if (!ended) return ended;
    // However the loop ended (the quit stopped it, or a WM_QUIT from any process), the program quits as
    // Quit does, and the process ends once that is over and the shell thread has ended: when this
    // returns.
    if (!wait_for_quit_end(*core)) end_process(kEndCutShortExitCode);
    return ok_unit;
}

}  // namespace tavrin
