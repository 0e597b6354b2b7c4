// The calls that hand the shell window its requests, from any thread.
#include <windows.h>

#include "pasteboard/windows/clipboard.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

namespace {

// The one way a box reaches the shell window: handed over, posted in lParam, and taken back (freed
// here) when the post fails. The key it was posted with; 0 when there is no shell window or the post
// failed.
template <class T>
std::uintptr_t post_box(const Core& core, ShellMessage message, PostedPayloads<T>& boxes, std::unique_ptr<T> box,
                        std::uintptr_t wparam) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    if (shell == nullptr) return 0;
    const std::uintptr_t key = boxes.hand_over(std::move(box));
    if (PostMessageW(shell, message_id(message), static_cast<WPARAM>(wparam), static_cast<LPARAM>(key)) == FALSE) {
        boxes.take(key);
        return 0;
    }
    return key;
}

}  // namespace

bool post_to_shell(const Core& core, ShellMessage message, std::uintptr_t wparam) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    return shell != nullptr && PostMessageW(shell, message_id(message), static_cast<WPARAM>(wparam), 0) != FALSE;
}

bool send_to_shell(const Core& core, ShellMessage message) {
    const HWND shell = reinterpret_cast<HWND>(core.shell.load());
    return shell != nullptr && SendMessageW(shell, message_id(message), 0, 0) != 0;
}

std::uintptr_t post_notice(const Core& core, std::string_view title, std::string_view text, NoticeAction action,
                           NoticeRest rest) {
    BalloonText shown = balloon_text(text);
    // What the balloon leaves out is read on the list's line. A problem is there already with its
    // kind, which a plain copy of its words would take the place of.
    if (shown.cut && rest == NoticeRest::ToList) send_ui_event(core, ui_event::Error{std::string(text)});
    auto box = std::make_unique<Notice>(Notice{std::string(title), std::move(shown.text), std::move(action)});
    return post_box(core, ShellMessage::ShowNotice, posted_notices(), std::move(box), 0);
}

bool request_thumbnail(const Core& core, FinishedCapture capture, std::uint32_t seconds) {
    auto box = std::make_unique<FinishedCapture>(std::move(capture));
    return post_box(core, ShellMessage::ShowThumbnail, posted_thumbnails(), std::move(box), seconds) != 0;
}

bool request_shortcut_recording(const Core& core) {
    return post_box(core, ShellMessage::ShortcutRecorder, posted_shortcut_recorder_starts(),
                    std::make_unique<ShortcutRecorderStart>(), 1) != 0;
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
