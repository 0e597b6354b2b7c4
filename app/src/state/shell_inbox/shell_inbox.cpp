#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

PostedPayloads<Notice>& posted_notices() {
    static PostedPayloads<Notice> notices;
    return notices;
}

PostedPayloads<FinishedCapture>& posted_thumbnails() {
    static PostedPayloads<FinishedCapture> captures;
    return captures;
}

PostedPayloads<ShortcutRecorderStart>& posted_shortcut_recorder_starts() {
    static PostedPayloads<ShortcutRecorderStart> starts;
    return starts;
}

LentPayloads<ShellClipboardWrite>& lent_clipboard_writes() {
    static LentPayloads<ShellClipboardWrite> writes;
    return writes;
}

}  // namespace tavrin
