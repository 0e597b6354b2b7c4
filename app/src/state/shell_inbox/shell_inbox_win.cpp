// The calls that hand the shell window its requests, from any thread.
#include <windows.h>

#include "pasteboard/windows/clipboard.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

bool post_to_shell(const Core& core, ShellMessage message, std::uintptr_t wparam) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    return shell != nullptr && PostMessageW(shell, message_id(message), static_cast<WPARAM>(wparam), 0) != FALSE;
}

bool send_to_shell(const Core& core, ShellMessage message) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    return shell != nullptr && SendMessageW(shell, message_id(message), 0, 0) != 0;
}

std::uintptr_t post_notice(const Core& core, std::string_view title, std::string_view text, NoticeAction action) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return 0;
    auto box = std::make_unique<Notice>(Notice{std::string(title), std::string(text), std::move(action)});
    const std::uintptr_t key = posted_notices().hand_over(std::move(box));
    if (PostMessageW(shell, message_id(ShellMessage::ShowNotice), 0, static_cast<LPARAM>(key)) == FALSE) {
        posted_notices().take(key);  // never delivered: freed here
        return 0;
    }
    return key;
}

bool request_shortcut_recording(const Core& core) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return false;
    const std::uintptr_t key = posted_shortcut_recorder_starts().hand_over(std::make_unique<ShortcutRecorderStart>());
    if (PostMessageW(shell, message_id(ShellMessage::ShortcutRecorder), 1, static_cast<LPARAM>(key)) == FALSE) {
        posted_shortcut_recorder_starts().take(key);
        return false;
    }
    return true;
}

bool write_clipboard_via_shell(const Core& core, std::vector<ClipboardEntry> entries) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return false;
    if (core.engine.fixture) return true;
    ShellClipboardWrite write{std::move(entries), false};
    LentPayloads<ShellClipboardWrite>::Lease lease(lent_clipboard_writes(), write);
    SendMessageW(shell, message_id(ShellMessage::WriteClipboard), 0, static_cast<LPARAM>(lease.lparam()));
    return write.ok;
}

bool copy_picture_to_clipboard(const Core& core, std::string png) {
    return write_clipboard_via_shell(core, clipboard_entries_for_content(ClipImage{std::move(png)}));
}

}  // namespace tavrin
