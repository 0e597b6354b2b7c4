// The shell thread's own state and the steps its window procedure calls. Shell thread only, and
// private to features/shell: other modules use features/shell/shell_thread.hpp.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/owned.hpp"
#include "features/capture/thumbnail_click.hpp"
#include "features/shell/hotkey_registration.hpp"
#include "features/shell/notice_queue.hpp"
#include "features/shell/paste_plan.hpp"
#include "features/shell/shell_hooks_win.hpp"
#include "features/shell/shell_thread.hpp"
#include "state/shared/core.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

// An icon destroyed when its owner goes.
struct IconTraits {
    using Handle = HICON;
    static Handle null() { return nullptr; }
    static void close(Handle icon) { DestroyIcon(icon); }
};
using IconOwner = Owned<IconTraits>;

struct ShellState {
    NoticeAction notice_action;
    NoticeQueue notices;  // the balloon on screen and those waiting for it
    std::shared_ptr<Core> core;
    HWND hwnd = nullptr;
    IconOwner icon;
    IconOwner recording_icon;
    HHOOK recorder_hook = nullptr;
    HWND last_foreground = nullptr;
    HWINEVENTHOOK foreground_hook = nullptr;
    bool foreground_reported = false;  // the hook has reported a window (it never does under Wine)
    UINT taskbar_created = 0;
    std::uint32_t recorder_mods = 0;
    HotkeyRegistration hotkeys;  // what the shell window holds, and what was refused it
    ShellHooks hooks;
    std::wstring asking_title;      // the window's title while the quit's question is open
    HWND quit_question = nullptr;  // that question, once on screen
};

// The thread's state; null on any other thread, before the window exists and after the loop ends.
ShellState* shell_state();

LRESULT CALLBACK shell_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Notification icon and menu.
std::uint32_t system_tray_icon_size();
HICON icon_from_rgba(const std::vector<std::uint8_t>& rgba, std::uint32_t size);
void add_tray_icon();
void remove_tray_icon();
void refresh_tray_icon();
void show_tray_menu(int x, int y);
void show_notice(std::unique_ptr<Notice> notice);
// The quit (features/shell/quit.hpp) on the shell thread: once; the window goes at its end.
void quit_shell();

// Global shortcuts and the shortcut recorder.
void register_hotkeys();
// The shortcuts another program held are tried again; Core's refused list and the words about it
// change only when one of them is taken now. A timer calls it while any is refused.
void retry_refused_hotkeys();
void start_shortcut_recorder();
void stop_shortcut_recorder();
void end_shortcut_recorder();
void shortcut_recorder_timed_out();

// Clipboard writes and Clear History.
void handle_write_clipboard(HWND hwnd, LPARAM lparam);
void clear_history_with_confirm(std::shared_ptr<Core> core, HWND owner);

// Types the keys (SendInput), into whatever has the keyboard focus.
void send_key_inputs(std::span<const PasteKeyInput> keys);

// Where a paste goes.
bool is_shell_window(HWND hwnd);
// The window the user came from when the foreground is the taskbar, the notification area or one of
// ours: the last foreign window the hook saw in front, or without one the last application window
// in Z-order. Null when there is none.
HWND remembered_target();
// The foreground window when it can take a paste, else remembered_target().
HWND target_window();

}  // namespace tavrin
