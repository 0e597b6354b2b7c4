/*
 * Keeps one program-wide store each for posted notices and lent clipboard writes, built on first
 * use.
 */
#include "shell/shell_requests.hpp"

namespace tavrin {

PostedPayloads<Notice>& posted_notices() {
    static PostedPayloads<Notice> notices;
    return notices;
}

LentPayloads<ShellClipboardWrite>& lent_clipboard_writes() {
    static LentPayloads<ShellClipboardWrite> writes;
    return writes;
}

}  // namespace tavrin
