#include "features/shell/quit_win.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/start_thread.hpp"
#include "engine/engine.hpp"
#include "features/recording/recording_control.hpp"
#include "platform/folders/folders.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

namespace {

// A modal dialog of the GUI thread (a file or folder chooser, a question) holds its frame open:
// it is closed so that the frame can end.
void close_dialogs_of_thread(DWORD thread) {
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM) -> BOOL {
            wchar_t name[8] = {};
            if (GetClassNameW(window, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window))
                PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

bool stop_gui_and_wait(Core& core, std::chrono::milliseconds limit) {
    core.quit.stop_gui.store(true);
    const HWND main = reinterpret_cast<HWND>(core.window.load());
    // No GUI yet: it stops before its first frame (app_tick looks at stop_gui first).
    if (main == nullptr) return true;
    if (core.quit.gui_stopped.is_set()) return true;
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    // Called on the GUI thread itself only where it doesn't draw any more.
    if (thread == GetCurrentThreadId()) return core.quit.gui_stopped.is_set();
    if (thread != 0) close_dialogs_of_thread(thread);
    request_repaint(core);  // wakes its loop, which then sees stop_gui
    return wait_answering_sent_messages(core.quit.gui_stopped, limit);
}

}  // namespace

bool wait_answering_sent_messages(const QuitSignal& signal, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (signal.is_set()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return signal.is_set();
        const auto nap = std::min(left, std::chrono::milliseconds(20));
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(nap.count()), QS_SENDMESSAGE, 0);
        MSG message;
        // Handles the messages other threads sent, nothing posted.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

QuitSteps quit_steps(Core& core) {
    QuitSteps s;
    s.stop_recording = [&core](std::chrono::milliseconds limit) { recording::stop_recording_and_wait(core, limit); };
    s.stop_gui = [&core](std::chrono::milliseconds limit) { return stop_gui_and_wait(core, limit); };
    s.close_engine = [&core](std::chrono::milliseconds limit) {
        return core.engine.engine == nullptr || core.engine.engine->close(limit);
    };
    s.log = [](std::string_view line) { log_line(kAppLog, line); };
    s.release_instance = [&core] {
        const std::function<void()>* release = core.quit.release_instance.get();
        if (release != nullptr && *release) (*release)();
    };
    return s;
}

void request_quit(Core& core) {
    if (core.snapshot || core.quit.begun.load()) return;
    if (post_to_shell(core, ShellMessage::Quit)) return;
    (void)run_quit(core.quit, quit_steps(core));
}

void end_process_after_quit(bool gui_stopped) {
    if (!gui_stopped) {
        TerminateProcess(GetCurrentProcess(), 0);
        return;
    }
    const auto stand_by = [] {
        Sleep(static_cast<DWORD>(kProcessEndGrace.count()));
        TerminateProcess(GetCurrentProcess(), 0);
    };
    (void)start_detached_thread("quit-watch", stand_by);  // without it, the main thread alone ends the process
}

}  // namespace tavrin
