// The "shell" thread: its hidden window, message loop and window procedure.
#include "features/shell/shell_thread.hpp"

#include <windows.h>
#include <dwmapi.h>

#include "base/posted_messages_win.hpp"
#include "base/text.hpp"
#include "base/thread_name.hpp"
#include "features/capture/screenshot.hpp"
#include "features/capture/thumbnail_window.hpp"
#include "features/recording/recording_control_win.hpp"
#include "features/shell/paste_plan.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "features/shell/shell_texts.hpp"
#include "features/shell/update_delay.hpp"
#include "features/updater/update_services.hpp"
#include "platform/folders/folders.hpp"
#include "platform/icon_art/app_icon.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/window_win.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"
#include "state/shared/view_requests.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

namespace {

// Plain pointer: the state itself is a local of the thread body. A thread_local with a destructor
// would run after MinGW's emulated TLS block is gone.
thread_local ShellState* t_shell = nullptr;

constexpr UINT msg(ShellMessage m) { return static_cast<UINT>(message_id(m)); }

WindowId window_id(HWND hwnd) { return reinterpret_cast<WindowId>(hwnd); }

// Is the main window on screen?
bool main_window_visible(const Core& core) {
    const HWND window = reinterpret_cast<HWND>(core.window.load());
    return window != nullptr && IsWindowVisible(window) != FALSE;
}

bool belongs_to_other_process(HWND hwnd) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    return process != GetCurrentProcessId();
}

WindowFacts window_facts(HWND hwnd) {
    WindowFacts facts;
    RECT rect{};
    facts.visible = IsWindowVisible(hwnd) != FALSE && GetWindowRect(hwnd, &rect) != FALSE && rect.right > rect.left &&
                    rect.bottom > rect.top;
    facts.minimised = IsIconic(hwnd) != FALSE;
    facts.ours = !belongs_to_other_process(hwnd);
    facts.shell = is_shell_window(hwnd);
    const LONG_PTR ex_style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    facts.tool = (ex_style & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) != 0 && (ex_style & WS_EX_APPWINDOW) == 0;
    DWORD cloaked = 0;
    facts.cloaked = SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked != 0;
    return facts;
}

// A window that can take a paste now that it was in front (null and gone windows can't).
bool can_paste_into(HWND hwnd) { return hwnd != nullptr && IsWindow(hwnd) != FALSE && can_take_paste(window_facts(hwnd)); }

// The first application window from the top of the Z-order (EnumWindows' order), or null.
HWND last_app_window() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            // Most windows are hidden: passed over before anything else is read of them.
            if (IsWindowVisible(hwnd) == FALSE || !is_app_window(window_facts(hwnd))) return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK foreground_event_proc(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    state->foreground_reported = true;
    if (can_paste_into(hwnd)) state->last_foreground = hwnd;
}

void on_tray_callback(WPARAM wparam, LPARAM lparam) {
    const UINT event = LOWORD(lparam);
    if (event == NIN_SELECT || event == NIN_KEYSELECT) {
        ShellState* state = shell_state();
        if (state == nullptr) return;
        const HWND last = remembered_target();
        const std::shared_ptr<Core> core = state->core;
        if (is_recording(*core)) {
            recording::toggle_recording(core);
        } else {
            toggle_history_window(*core, window_id(last), main_window_visible(*core));
        }
    } else if (event == WM_CONTEXTMENU) {
        int x = static_cast<short>(LOWORD(wparam));
        int y = static_cast<short>(HIWORD(wparam));
        if (x == 0 && y == 0) {
            POINT cursor{};
            GetCursorPos(&cursor);
            x = cursor.x;
            y = cursor.y;
        }
        show_tray_menu(x, y);
    } else if (event == NIN_BALLOONUSERCLICK) {
        ShellState* state = shell_state();
        if (state == nullptr) return;
        const NoticeAction action = std::exchange(state->notice_action, notice_action::None{});
        const std::shared_ptr<Core> core = state->core;
        if (const auto* file = std::get_if<notice_action::ShowFile>(&action)) {
            show_in_explorer(file->path);
        } else if (std::holds_alternative<notice_action::OpenUpdate>(action)) {
            request_view(*core, View::Update);
        } else if (std::holds_alternative<notice_action::OpenSettings>(action)) {
            request_view(*core, View::Settings);
        }
    }
}

void quick_paste(const std::shared_ptr<Core>& core, int n) {
    const HWND target = target_window();
    if (current_view(*core) == View::List) hide_main_window(*core);
    auto history = history_list(core->engine);
    if (!history || static_cast<std::size_t>(n) > history->items.size()) {
        MessageBeep(MB_OK);
        return;
    }
    const Prefs prefs = current_prefs(*core);
    start_paste(core, history->items[static_cast<std::size_t>(n - 1)].id, false, target, prefs.paste_after);
}

// A shortcut with Alt, after which an item may be pasted into the window in front: that window saw
// Alt go down but not the shortcut's key, which Windows kept. Alt's release alone would put it into
// menu mode, and the Ctrl+V of the paste would go to its menu bar. A key that means nothing, pressed
// and released now, before the user lets go of Alt, keeps it out.
void keep_out_of_menu_mode(LPARAM lparam) {
    if ((LOWORD(lparam) & MOD_ALT) != 0) send_key_inputs(menu_mask_inputs());
}

void on_hotkey(int id, LPARAM lparam) {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const std::shared_ptr<Core> core = state->core;
    switch (id) {
        case static_cast<int>(HotkeyId::ShowHistory): {
            keep_out_of_menu_mode(lparam);
            const HWND target = target_window();
            toggle_history_window(*core, window_id(target), main_window_visible(*core));
            return;
        }
        case static_cast<int>(HotkeyId::Screenshot): start_screenshot(core); return;
        case static_cast<int>(HotkeyId::Record): recording::toggle_recording(core); return;
        default:
            if (const int n = quick_paste_item(id); n != 0) {
                keep_out_of_menu_mode(lparam);
                quick_paste(core, n);
            }
            return;
    }
}

void on_update_timer(HWND hwnd) {
    SetTimer(hwnd, kTimerUpdateCheck, update_delays_from_env().period_ms, nullptr);
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const std::shared_ptr<Core> core = state->core;
    auto_check_tick(core);
}

void on_shell_timer(HWND hwnd, WPARAM id) {
    if (id == kTimerRecordingIcon) {
        refresh_tray_icon();
    } else if (id == kTimerUpdateCheck) {
        on_update_timer(hwnd);
    } else if (id == kTimerShortcutRecorder) {
        shortcut_recorder_timed_out();
    } else if (id == kTimerShortcutRetry) {
        retry_refused_hotkeys();
    } else if (id == kTimerNotice) {
        KillTimer(hwnd, kTimerNotice);
        ShellState* state = shell_state();
        if (state == nullptr) return;
        if (std::unique_ptr<Notice> next = next_notice(state->notices)) {
            show_notice(std::move(next));
            SetTimer(hwnd, kTimerNotice, kNoticeShowMs, nullptr);
        }
    }
}

void on_show_notice(HWND hwnd, LPARAM lparam) {
    // Only a box this process posted is read and freed.
    std::unique_ptr<Notice> notice = posted_notices().take(static_cast<std::uintptr_t>(lparam));
    if (notice == nullptr) return;
    ShellState* state = shell_state();
    if (state == nullptr) return;
    // A balloon still within its time keeps the place: this one waits for it.
    if (std::unique_ptr<Notice> now = notice_to_show(state->notices, std::move(notice))) {
        show_notice(std::move(now));
        SetTimer(hwnd, kTimerNotice, kNoticeShowMs, nullptr);
    }
}

// A later start asks this copy to show itself: its history; while the quit asks the user, its
// question (kQuestionInFront tells that start so); nothing during the rest of the quit.
LRESULT on_show_history() {
    const ShellState* state = shell_state();
    if (state == nullptr) return 0;
    const std::shared_ptr<Core> core = state->core;
    if (core->quit.begun.load()) {
        const HWND question = state->quit_question;
        if (question == nullptr || IsWindow(question) == FALSE) return 0;
        force_foreground(question);
        return kQuestionInFront;
    }
    show_history_window(*core, window_id(remembered_target()));
    return 0;
}

void on_show_thumbnail(WPARAM wparam, LPARAM lparam) {
    std::unique_ptr<FinishedCapture> capture = posted_thumbnails().take(static_cast<std::uintptr_t>(lparam));
    if (capture == nullptr) return;
    hide_thumbnail();
    const auto seconds = static_cast<std::uint32_t>(wparam);
    if (seconds == 0) return;
    ShellState* state = shell_state();
    show_thumbnail(std::move(capture), seconds, state != nullptr ? state->hooks.open_in_preview : OpenInPreview{});
}

// The start balloon offers the history shortcut only when the shell got it (shortcuts are
// registered before it is asked for).
std::string start_notice(const Core& core) {
    const Prefs prefs = current_prefs(core);
    const std::vector<Shortcut> refused = core.refused.get();
    const bool works =
        working_shortcut(conflict_entries(prefs), refused, ShortcutAction::show_history()).has_value();
    return start_notice_text(prefs.show_history, prefs.show_history && !works);
}

ATOM register_shell_class(HINSTANCE module, const std::wstring& name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = shell_wnd_proc;
    wc.hInstance = module;
    wc.lpszClassName = name.c_str();
    return RegisterClassW(&wc);
}

}  // namespace

ShellState* shell_state() { return t_shell; }

bool is_shell_window(HWND hwnd) {
    wchar_t name[128] = {};
    const int n = GetClassNameW(hwnd, name, 128);
    if (n <= 0) return false;
    return is_windows_shell_class(wide_to_utf8(std::wstring_view(name, static_cast<std::size_t>(n))));
}

HWND remembered_target() {
    const ShellState* state = shell_state();
    if (state == nullptr) return nullptr;
    // Without reports from the hook (Wine sends none) the remembered window may be long gone from
    // the front: the Z-order knows better, as activating a window raises it. A window that went
    // away or was hidden is passed over the same way.
    const HWND last = state->last_foreground;
    if (state->foreground_reported && can_paste_into(last) && IsWindowVisible(last) != FALSE) return last;
    return last_app_window();
}

HWND target_window() {
    const HWND front = GetForegroundWindow();
    if (can_paste_into(front)) return front;
    return remembered_target();
}

void quit_shell() {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const std::shared_ptr<Core> core = state->core;
    const HWND hwnd = state->hwnd;
    const auto end_hook = state->hooks.end_process;
    QuitSteps steps = quit_steps(*core);
    // A later start finds the running copy by this window's title and hands it the start: a copy
    // that quits (and might hang while it does) must not take it.
    steps.hide_from_new_copies = [hwnd] { SetWindowTextW(hwnd, L""); };
    steps.remove_icon = [] { remove_tray_icon(); };
    // While the question is open a later start finds this copy by another title, and brings the
    // question to the front rather than telling the user the copy doesn't answer.
    QuestionWatch watch;
    watch.open = [hwnd, title = state->asking_title](bool open) {
        SetWindowTextW(hwnd, open ? title.c_str() : L"");
    };
    watch.shown = [](WindowHandle question) {
        if (ShellState* shell = shell_state()) shell->quit_question = question;
    };
    steps.ask_about_unsaved = [core, watch](const UnsavedAtQuit& unsaved) {
        ask_about_unsaved(*core, unsaved, watch);
    };
    const std::optional<QuitOutcome> outcome = run_quit(core->quit, steps);
    if (!outcome) return;  // it began before: it runs, or ran, elsewhere on this thread
    if (end_hook) {
        end_hook(outcome->gui_stopped);
    } else {
        end_process_after_quit(outcome->gui_stopped);
    }
    // A question of this thread (Clear History) runs a loop of its own below this call: closed, it
    // lets the thread's loop end.
    close_dialogs_of_thread(GetCurrentThreadId());
    DestroyWindow(hwnd);  // the loop ends, and the thread with it
}

LRESULT CALLBACK shell_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case msg(ShellMessage::TrayCallback): on_tray_callback(wparam, lparam); return 0;
        case msg(ShellMessage::RegisterShortcuts): register_hotkeys(); return 0;
        case msg(ShellMessage::RetryShortcuts): retry_refused_hotkeys(); return 0;
        case msg(ShellMessage::ShortcutRecorder):
            if (wparam == 0) {
                end_shortcut_recorder();
            } else if (posted_shortcut_recorder_starts().take(static_cast<std::uintptr_t>(lparam)) != nullptr) {
                start_shortcut_recorder();
            }
            return 0;
        case msg(ShellMessage::WriteClipboard): handle_write_clipboard(hwnd, lparam); return 0;
        case msg(ShellMessage::ClearHistory): {
            const ShellState* state = shell_state();
            if (state != nullptr) clear_history_with_confirm(state->core, reinterpret_cast<HWND>(wparam));
            return 0;
        }
        case msg(ShellMessage::RefreshTrayIcon): refresh_tray_icon(); return 0;
        case msg(ShellMessage::ShowNotice): on_show_notice(hwnd, lparam); return 0;
        case msg(ShellMessage::ShowHistory): return on_show_history();
        case msg(ShellMessage::Quit): quit_shell(); return 0;
        // Closing the window (taskkill without /f) is the user asking the program to quit.
        case WM_CLOSE: quit_shell(); return 0;
        case WM_QUERYENDSESSION: return TRUE;
        // The session ends (sign-out, shutdown, an installer closing the program): the process may end
        // as soon as this returns, so the whole quit runs here, with the limits Windows allows.
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                if (const ShellState* state = shell_state()) {
                    state->core->quit.session_ending.store(true);
                    save_before_session_end(*state->core);
                }
                quit_shell();
            }
            return 0;
        case msg(ShellMessage::ShowThumbnail): on_show_thumbnail(wparam, lparam); return 0;
        case msg(ShellMessage::HideThumbnail): return hide_thumbnail() ? 1 : 0;
        case WM_HOTKEY: on_hotkey(static_cast<int>(wparam), lparam); return 0;
        case WM_TIMER: on_shell_timer(hwnd, wparam); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    const ShellState* state = shell_state();
    if (state != nullptr && state->taskbar_created != 0 && message == state->taskbar_created) {
        add_tray_icon();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

namespace {

void run_shell_thread(Sender<std::monostate> report, std::shared_ptr<Core> core, bool show_start_notice,
                      ShellHooks hooks) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const std::wstring class_name = utf8_to_wide(kShellWindowClass);
    register_shell_class(module, class_name);
    const std::string instance = instance_name();
    const std::wstring title = utf8_to_wide(instance);
    // Before the window exists: what other processes post it never carries a pointer it reads.
    const MessageHook posted_pointers = filter_posted_pointers();
    const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, module, nullptr);
    if (hwnd == nullptr) {
        report.send(std::monostate{});
        return;
    }
    core->shell.exchange(window_id(hwnd));

    const std::uint32_t size = system_tray_icon_size();
    IconOwner icon(icon_from_rgba(app_icon_rgba(size), size));
    const HWINEVENTHOOK foreground_hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                          foreground_event_proc, 0, 0, WINEVENT_SKIPOWNPROCESS);
    const UINT taskbar_created = RegisterWindowMessageW(utf8_to_wide(kTaskbarCreatedMessage).c_str());
    const HWND foreground = GetForegroundWindow();

    ShellState state;
    state.core = core;
    state.hwnd = hwnd;
    state.icon = std::move(icon);
    state.last_foreground = can_paste_into(foreground) ? foreground : nullptr;
    state.foreground_hook = foreground_hook;
    state.taskbar_created = taskbar_created;
    state.hooks = std::move(hooks);
    state.asking_title = utf8_to_wide(asking_shell_title(instance));
    t_shell = &state;

    add_tray_icon();
    register_hotkeys();
    SetTimer(hwnd, kTimerUpdateCheck, update_delays_from_env().first_ms, nullptr);
    // Posted before the report, so it shows before any notice that start-up posts once it has the
    // report (a damaged file found at start), which would otherwise be replaced by it.
    if (show_start_notice) post_notice(*core, kStartNoticeTitle, start_notice(*core), notice_action::None{});
    report.send(std::monostate{});
    report = Sender<std::monostate>();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    stop_shortcut_recorder();
    destroy_thumbnail_window();
    if (state.foreground_hook != nullptr) UnhookWinEvent(state.foreground_hook);
    // However the loop ended (a WM_QUIT or WM_DESTROY from any process), a copy without its shell
    // window has no icon and no shortcuts yet holds the single-instance name: it quits instead
    // (nothing, when the loop ended because the quit destroyed the window).
    quit_shell();
    t_shell = nullptr;
    // The handle is gone with the window; later posts must fail rather than reach a reused handle.
    WindowId expected = window_id(hwnd);
    core->shell.compare_exchange_strong(expected, 0);
}

}  // namespace

void shell_thread_run(Sender<std::monostate> report, std::shared_ptr<Core> core, bool show_start_notice,
                      ShellHooks hooks) {
    set_current_thread_name("shell");
    const std::shared_ptr<Core> kept = core;
    run_shell_thread(std::move(report), std::move(core), show_start_notice, std::move(hooks));
    // Its window, icon, hooks and state are gone: the process may end.
    kept->quit.shell_ended.set();
}

void shell_thread_main(ShellStartSender report, std::shared_ptr<Core> core, bool show_start_notice,
                       OpenInPreview open_in_preview) {
    ShellHooks hooks;
    hooks.open_in_preview = std::move(open_in_preview);
    shell_thread_run(std::move(report), std::move(core), show_start_notice, std::move(hooks));
}

}  // namespace tavrin
