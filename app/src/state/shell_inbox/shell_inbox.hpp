// What other threads hand the shell window, and the calls that hand it over: balloon notices and
// capture thumbnails (posted, owned by the shell once posted), clipboard writes (sent, lent for the
// duration of the call) and requests to record a shortcut. The registries are process-wide because any thread may
// post and the shell window may be found by any process: only an lParam found here is ever touched.
// The calls need only the shell window's handle in Core; the shell thread takes the payloads out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "pasteboard/formats.hpp"
#include "state/shared/core.hpp"
#include "state/shared/finished_capture.hpp"
#include "state/shell_inbox/payload_registry.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin {

namespace notice_action {
struct None {
    friend bool operator==(None, None) = default;
};
struct ShowFile {
    std::filesystem::path path;
    friend bool operator==(const ShowFile&, const ShowFile&) = default;
};
struct OpenUpdate {
    friend bool operator==(OpenUpdate, OpenUpdate) = default;
};
struct OpenSettings {
    friend bool operator==(OpenSettings, OpenSettings) = default;
};
}  // namespace notice_action

// What a click on the last balloon does.
using NoticeAction =
    std::variant<notice_action::None, notice_action::ShowFile, notice_action::OpenUpdate, notice_action::OpenSettings>;

struct Notice {
    std::string title;
    std::string text;
    NoticeAction action;
};

// What a balloon holds: NOTIFYICONDATA's fields take 255 and 63 UTF-16 units.
inline constexpr std::size_t kBalloonTextUnits = 255;
inline constexpr std::size_t kBalloonTitleUnits = 63;
// Ends a balloon that holds only the beginning of its text.
inline constexpr std::string_view kBalloonRest = " The whole message is on the history list.";

// The text as a balloon shows it: the whole when it fits; else the sentences from its start that
// fit with kBalloonRest after them (`cut`), the first one cut between words with "…" when even it
// alone doesn't fit.
struct BalloonText {
    std::string text;
    bool cut = false;
};
BalloonText balloon_text(std::string_view text);

struct ShellClipboardWrite {
    std::vector<ClipboardEntry> entries;
    bool ok = false;
};

// A request to record a shortcut. Recording installs a system-wide keyboard hook, so the shell
// starts it only for a request that this process posted.
struct ShortcutRecorderStart {};

PostedPayloads<Notice>& posted_notices();
PostedPayloads<FinishedCapture>& posted_thumbnails();
LentPayloads<ShellClipboardWrite>& lent_clipboard_writes();
PostedPayloads<ShortcutRecorderStart>& posted_shortcut_recorder_starts();

// Any thread: posts a message that carries no payload (an lParam of 0). False when there is no
// shell window or the post failed. (Windows only.)
bool post_to_shell(const Core& core, ShellMessage message, std::uintptr_t wparam = 0);

// Any thread but the shell's: sends a message that carries no payload and waits for the answer.
// False when there is no shell window or it answered 0. (Windows only.)
bool send_to_shell(const Core& core, ShellMessage message);

// Where the whole of a text is read when its balloon holds only the beginning.
enum class NoticeRest : std::uint8_t {
    ToList,  // post_notice puts it on the list's error line
    OnList,  // the caller put it there already, with what the line knows of it (a problem's kind)
};

// Any thread: a balloon on the notification icon, its text as balloon_text fits it; a text that had
// to be cut goes whole to the list's error line unless `rest` says it is there already. Dropped
// when there is no shell window yet. Returns the notice's key in posted_notices(), or 0 when it was
// dropped or the post failed; callers that don't wait for it ignore it.
std::uintptr_t post_notice(const Core& core, std::string_view title, std::string_view text, NoticeAction action,
                           NoticeRest rest = NoticeRest::ToList);

// Any thread: the capture's thumbnail, shown for `seconds` (ShowThumbnail's wParam). Dropped when
// there is no shell window or the post failed (false).
bool request_thumbnail(const Core& core, FinishedCapture capture, std::uint32_t seconds);

// Any thread: asks the shell window to start recording a shortcut (ShortcutRecorder, wParam 1).
// False when there is no shell window or the post failed.
bool request_shortcut_recording(const Core& core);

// Any thread but the shell's: puts the entries on the clipboard with the shell window as owner.
// True when every entry was placed. With the engine on its test pasteboard: true, untouched.
bool write_clipboard_via_shell(const Core& core, std::vector<ClipboardEntry> entries);

// Any thread but the shell's: the picture as "PNG" with these bytes, then CF_DIB when they
// decode, written through the shell window as above.
bool copy_picture_to_clipboard(const Core& core, std::string png);

}  // namespace tavrin
