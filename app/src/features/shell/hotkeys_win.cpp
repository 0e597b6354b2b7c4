// Global shortcuts and the keyboard hook that records a new one.
#include <windows.h>

#include "features/shell/hotkey_registration.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "platform/folders/folders.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

std::atomic<std::uint32_t> held_recorder_mods{0};

namespace {

void unregister_all(HWND hwnd) {
    for (int id : kAllHotkeyIds) UnregisterHotKey(hwnd, id);
}

LRESULT CALLBACK shortcut_recorder_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code < 0) return CallNextHookEx(nullptr, code, wparam, lparam);
    ShellState* state = shell_state();
    if (state == nullptr) return 1;
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    const ShortcutRecorderStep step =
        shortcut_recorder_step(state->recorder_mods, key->vkCode, is_key_down_message(wparam));
    state->recorder_mods = step.mods;
    held_recorder_mods.store(step.mods);
    if (step.key) {
        const std::shared_ptr<Core> core = state->core;
        const HWND hwnd = state->hwnd;
        send_ui_event(*core, ui_event::ShortcutKey{static_cast<std::uint32_t>(step.key->kind), step.key->vk,
                                                   step.key->mods});
        if (step.ends_recording()) PostMessageW(hwnd, message_id(ShellMessage::ShortcutRecorder), 0, 0);
    }
    return 1;  // no application sees the keys typed while recording
}

bool register_on(HWND hwnd, int id, const Shortcut& shortcut) {
    return RegisterHotKey(hwnd, id, shortcut.mods | kModNoRepeat, shortcut.vk) != FALSE;
}

// What the shell window now holds becomes the state, the log line, Core's refused list and the
// words the views show. While another program holds one, it is tried again now and then.
void take_registration(ShellState& state, HotkeyRegistration outcome) {
    const HWND hwnd = state.hwnd;
    const std::shared_ptr<Core> core = state.core;
    log_line(kAppLog, hotkey_log_line(outcome));
    core->refused.set(outcome.refused_shortcuts());
    if (outcome.refused.empty()) {
        KillTimer(hwnd, kTimerShortcutRetry);
    } else {
        SetTimer(hwnd, kTimerShortcutRetry, kShortcutRetryPeriodMs, nullptr);
    }
    state.hotkeys = std::move(outcome);
    send_ui_event(*core, ui_event::ShortcutsChanged{});
}

// The shell window holds no shortcut, and none is tried again until they are registered anew.
void release_hotkeys(ShellState& state) {
    unregister_all(state.hwnd);
    state.hotkeys = {};
    KillTimer(state.hwnd, kTimerShortcutRetry);
}

}  // namespace

void register_hotkeys() {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const HWND hwnd = state->hwnd;
    const std::shared_ptr<Core> core = state->core;
    release_hotkeys(*state);
    // The end of the recording registers them.
    if (state->recorder_hook != nullptr || core->snapshot) return;
    const Prefs prefs = current_prefs(*core);
    take_registration(*state, register_hotkey_requests(hotkey_requests(prefs), [hwnd](int id, const Shortcut& s) {
                          return register_on(hwnd, id, s);
                      }));
}

void retry_refused_hotkeys() {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const HWND hwnd = state->hwnd;
    // While recording the shell holds none on purpose, so none is refused either.
    if (state->hotkeys.refused.empty()) {
        KillTimer(hwnd, kTimerShortcutRetry);
        return;
    }
    HotkeyRegistration outcome =
        retry_refused(state->hotkeys, [hwnd](int id, const Shortcut& s) { return register_on(hwnd, id, s); });
    // Still held by the other program: nothing new to say, and no line in the log every few seconds.
    if (outcome.refused.size() == state->hotkeys.refused.size()) return;
    take_registration(*state, std::move(outcome));
}

void stop_shortcut_recorder() {
    held_recorder_mods.store(0);
    ShellState* state = shell_state();
    if (state == nullptr) return;
    const HHOOK hook = std::exchange(state->recorder_hook, nullptr);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    // Also without a hook: a start whose hook failed still set the time-out.
    KillTimer(state->hwnd, kTimerShortcutRecorder);
}

void start_shortcut_recorder() {
    if (shell_state() == nullptr) return;
    stop_shortcut_recorder();
    ShellState* state = shell_state();
    release_hotkeys(*state);
    state->recorder_hook = SetWindowsHookExW(WH_KEYBOARD_LL, shortcut_recorder_hook, GetModuleHandleW(nullptr), 0);
    state->recorder_mods = 0;
    held_recorder_mods.store(0);
    SetTimer(state->hwnd, kTimerShortcutRecorder, kShortcutRecorderTimeoutMs, nullptr);
}

void end_shortcut_recorder() {
    stop_shortcut_recorder();
    register_hotkeys();
}

void shortcut_recorder_timed_out() {
    const ShellState* state = shell_state();
    if (state != nullptr && state->core) {
        send_ui_event(*state->core,
                      ui_event::ShortcutKey{static_cast<std::uint32_t>(ShortcutKeyKind::Cancelled), 0, 0});
    }
    stop_shortcut_recorder();
    register_hotkeys();
}

}  // namespace tavrin
