// The notification icon, its recording face, balloon notices and the notification-area menu.
#include <windows.h>
#include <shellapi.h>

#include <chrono>

#include "base/owned.hpp"
#include "features/capture/screenshot.hpp"
#include "features/recording/recording_control_win.hpp"
#include "features/shell/recording_icon.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "features/shell/quit_win.hpp"
#include "features/shell/shell_texts.hpp"
#include "features/shell/tray_menu_model.hpp"
#include "features/updater/install.hpp"
#include "features/updater/update_services.hpp"
#include "platform/sys/window_win.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/shared/view_requests.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

namespace {

// The window and uID together identify the icon, so each Shell_NotifyIconW call has to start from
// this same pair. The flags are left at 0; a caller sets those for the fields it fills in.
NOTIFYICONDATAW icon_data(HWND hwnd) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = hwnd;
    data.uID = kTrayIconUid;
    return data;
}

// Seconds of the running recording, or none.
std::optional<std::uint64_t> running_recording_seconds(const Core& core) {
    return core.recording.with([](const std::optional<RecordingHandle>& handle) -> std::optional<std::uint64_t> {
        // The handle can still be stored after its recording has finished, so the finished flag
        // counts as no recording too.
        if (!handle || handle->finished->load()) return std::nullopt;
        return recorded_seconds(handle->recorded_ms->load(), handle->started, std::chrono::steady_clock::now());
    });
}

// Puts the icon's face and tip into `data`: the recording face with its seconds while a recording
// runs, else the program's icon. Returns the recording face, which must outlive the call that uses it.
IconOwner fill_icon_face(const ShellState& state, NOTIFYICONDATAW& data) {
    const std::optional<std::uint64_t> seconds = running_recording_seconds(*state.core);
    if (!seconds) {
        data.hIcon = state.icon.get();
        fill_wide_field(data.szTip, kTrayTip);
        // The empty owner tells keep_icon_face that no recording face is shown. The plain icon
        // stays owned by the state and must not be wrapped in an owner here.
        return IconOwner();
    }
    const std::uint32_t size = system_tray_icon_size();
    IconOwner face(icon_from_rgba(recording_icon_pixels(size, *seconds), size));
    data.hIcon = face.get();
    fill_wide_field(data.szTip, recording_tip(*seconds));
    return face;
}

// Keeps the recording face shown (the previous one is destroyed here) and ticks it while it is shown.
void keep_icon_face(ShellState& state, IconOwner face) {
    if (face.get() != nullptr) {
        // Setting a timer with the same window and id replaces the running one, so repeated calls
        // don't pile up timers.
        SetTimer(state.hwnd, kTimerRecordingIcon, kRecordingIconPeriodMs, nullptr);
    } else {
        KillTimer(state.hwnd, kTimerRecordingIcon);
    }
    // Callers get here after handing the new face to the notification area, so the old icon is
    // destroyed only once it has been replaced there.
    state.recording_icon = std::move(face);
}

// Tells Owned which value means no menu and how to release one, so the popup menu is destroyed on
// each way out of its scope.
struct MenuTraits {
    using Handle = HMENU;
    static Handle null() { return nullptr; }
    static void close(Handle menu) { DestroyMenu(menu); }
};
using MenuOwner = Owned<MenuTraits>;

void append_entry(HMENU menu, const TrayMenuEntry& entry) {
    if (entry.separator) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    const std::u16string label = menu_label(entry.text, entry.accelerator);
    const UINT flags = MF_STRING | (entry.grayed ? MF_GRAYED : 0u);
    // AppendMenuW copies the text, so the label may go out of scope afterwards.
    AppendMenuW(menu, flags, entry.id, reinterpret_cast<const wchar_t*>(label.c_str()));
    // FALSE selects the item by command id instead of by position; the item must already be in the
    // menu.
    if (entry.is_default) SetMenuDefaultItem(menu, entry.id, FALSE);
}

// Maps the chosen action to the feature that performs it. The window that was in the foreground
// before the menu opened is passed in, because by now the shell window has taken its place;
// toggling the history and pasting both receive it.
void carry_out(const TrayAction& action, const std::shared_ptr<Core>& core, HWND last_foreground) {
    switch (action.kind) {
        case TrayActionKind::Nothing: return;
        case TrayActionKind::ToggleHistory: {
            const HWND window = reinterpret_cast<HWND>(core->window.load());
            // A window that has not been created yet counts as hidden.
            const bool visible = window != nullptr && IsWindowVisible(window) != FALSE;
            toggle_history_window(*core, reinterpret_cast<WindowId>(last_foreground), visible);
            return;
        }
        case TrayActionKind::TakeScreenshot: start_screenshot(core); return;
        case TrayActionKind::ToggleRecording: recording::toggle_recording(core); return;
        case TrayActionKind::ClearHistory: clear_history_with_confirm(core, nullptr); return;
        case TrayActionKind::OpenSettings: request_view(*core, View::Settings); return;
        case TrayActionKind::InstallUpdate: install_update(*core, request_quit); return;
        case TrayActionKind::CheckForUpdates:
            check_updates_now(core);
            request_view(*core, View::Update);
            return;
        case TrayActionKind::Quit: quit_shell(); return;
        case TrayActionKind::PasteItem:
            start_paste(core, action.item_id, false, last_foreground, action.paste_after);
            return;
    }
}

}  // namespace

std::uint32_t system_tray_icon_size() {
    return tray_icon_size(GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForSystem()));
}

// Builds an icon from RGBA bytes, top row first, and returns null when a bitmap or the icon can't
// be created. The caller owns the result and has to destroy it.
HICON icon_from_rgba(const std::vector<std::uint8_t>& rgba, std::uint32_t size) {
    void* bits = nullptr;
    const HBITMAP color = create_top_down_dib(nullptr, static_cast<std::int32_t>(size), static_cast<std::int32_t>(size), &bits);
    if (color == nullptr) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    // Limits the copy to what both sides hold: size 16 needs 256 pixels or 1024 bytes, and a
    // buffer of 400 bytes fills just the first 100 pixels.
    const std::size_t pixels = std::min<std::size_t>(std::size_t{size} * size, rgba.size() / 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Windows stores the channels as BGRA, so red and blue change places: (255, 128, 0, 255)
        // is written as (0, 128, 255, 255).
        out[i * 4 + 0] = rgba[i * 4 + 2];
        out[i * 4 + 1] = rgba[i * 4 + 1];
        out[i * 4 + 2] = rgba[i * 4 + 0];
        out[i * 4 + 3] = rgba[i * 4 + 3];
    }
    // CreateIconIndirect requires a mask bitmap even though the colour bitmap carries its own
    // alpha.
    const HBITMAP mask = CreateBitmap(static_cast<int>(size), static_cast<int>(size), 1, 1, nullptr);
    ICONINFO icon_info{};
    icon_info.fIcon = TRUE;
    icon_info.hbmMask = mask;
    icon_info.hbmColor = color;
    const HICON icon = mask != nullptr ? CreateIconIndirect(&icon_info) : nullptr;
    // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted here whether or
    // not it succeeded.
    if (mask != nullptr) DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

void add_tray_icon() {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    // The face (plain or recording) goes in with the add: a modify right after it would cost
    // another round trip to the notification area while start-up waits.
    NOTIFYICONDATAW data = icon_data(state->hwnd);
    // NIF_SHOWTIP is needed because version 4, set below, otherwise suppresses the standard
    // tooltip.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = message_id(ShellMessage::TrayCallback);
    IconOwner face = fill_icon_face(*state, data);
    const bool added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    // The version can only be set on an icon that exists, so this follows the add. It also changes
    // how the callback message packs its event and coordinates, which the window procedure has to
    // match.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    // The hook is copied and called last, when the face is already stored, so it sees a finished
    // state.
    const auto report = state->hooks.tray_icon_added;
    keep_icon_face(*state, std::move(face));
    if (report) report(added);
}

void remove_tray_icon() {
    const ShellState* state = shell_state();
    if (state == nullptr) return;
    NOTIFYICONDATAW data = icon_data(state->hwnd);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

// Replaces the face and tip of the existing icon with those for the current moment. The order
// matters: the new face must live through the modify call, and the previous one is released only
// after it.
void refresh_tray_icon() {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    NOTIFYICONDATAW data = icon_data(state->hwnd);
    data.uFlags = NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    IconOwner face = fill_icon_face(*state, data);
    Shell_NotifyIconW(NIM_MODIFY, &data);
    keep_icon_face(*state, std::move(face));
}

void show_notice(std::unique_ptr<Notice> notice) {
    ShellState* state = shell_state();
    if (state == nullptr) return;
    // One action is kept at a time, so a new notice replaces the action of the one before.
    state->notice_action = notice->action;
    NOTIFYICONDATAW data = icon_data(state->hwnd);
    // With only this flag, the modify leaves the icon's face and tip as they are.
    data.uFlags = NIF_INFO;
    fill_wide_field(data.szInfoTitle, notice->title);
    fill_wide_field(data.szInfo, notice->text);
    data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    data.hBalloonIcon = state->icon.get();
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

// Takes a snapshot of everything the menu shows, runs the menu until it closes, then carries out
// the choice.
void show_tray_menu(int x, int y) {
    // The menu names the shortcuts that work: one another program let go of works again now.
    retry_refused_hotkeys();
    const ShellState* state = shell_state();
    if (state == nullptr) return;
    // This shared copy keeps the core alive through the nested message loop; the state pointer is
    // not used again once these locals are taken.
    const std::shared_ptr<Core> core = state->core;
    const HWND hwnd = state->hwnd;
    // Read before SetForegroundWindow below makes the shell window the foreground one.
    const HWND last_foreground = remembered_target();

    const Prefs prefs = current_prefs(*core);
    auto history = history_list(core->engine);
    // An unreadable history gives an empty list, so the menu still opens, with its placeholder in
    // place of items.
    const std::vector<ClipItem> items = history ? std::move(history->items) : std::vector<ClipItem>{};
    const bool recording = running_recording_seconds(*core).has_value();
    const bool ready = std::holds_alternative<update_status::Ready>(snapshot_update_state(*core).status);
    const std::vector<Shortcut> refused = core->refused.get();
    // The input only borrows prefs, items and refused, so these locals must outlive both the build
    // and the translation of the command at the end.
    const TrayMenuInput input{&prefs, items, recording, ready, refused};
    const TrayMenu model = build_tray_menu(input);

    // Stays 0 when the menu is dismissed, which translates to no action.
    UINT command = 0;
    {
        MenuOwner menu(CreatePopupMenu());
        if (menu.get() == nullptr) return;
        for (const TrayMenuEntry& entry : model.entries) append_entry(menu.get(), entry);
        // Without this, a popup menu of a notification icon doesn't close when the user clicks
        // elsewhere.
        SetForegroundWindow(hwnd);
        // A nested message loop: the window procedure runs again in here.
        command = static_cast<UINT>(
            TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, hwnd, nullptr));
        // The empty message forces a switch back to this window's queue, so that the next opening
        // of the menu doesn't vanish at once.
        PostMessageW(hwnd, WM_NULL, 0, 0);
    }
    // Runs after the menu is destroyed. It uses the model that was shown, so a history change
    // while the menu was open can't shift the choice to another item.
    carry_out(tray_command_action(command, model, input), core, last_foreground);
}

}  // namespace tavrin
