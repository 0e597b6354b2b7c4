#include "state/shell_inbox/shell_inbox.hpp"

#include "base/text.hpp"

namespace tavrin {

namespace {

// Where a sentence of the text ends: after ".", "!" or "?" with a space or the end after it.
std::vector<std::size_t> sentence_ends(std::u16string_view text) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c == u'.' || c == u'!' || c == u'?') && (i + 1 == text.size() || text[i + 1] == u' '))
            ends.push_back(i + 1);
    }
    return ends;
}

// The longest beginning of `text` of at most `room` units that ends between two words (between two
// characters when no space is in reach), without the spaces before the cut.
std::u16string_view words_that_fit(std::u16string_view text, std::size_t room) {
    if (text.size() <= room) return text;
    std::size_t cut = text.rfind(u' ', room);
    if (cut == std::u16string_view::npos || cut == 0) cut = cut_to_units(text, room).size();
    while (cut > 0 && text[cut - 1] == u' ') --cut;
    return text.substr(0, cut);
}

}  // namespace

BalloonText balloon_text(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    if (wide.size() <= kBalloonTextUnits) return {std::string(text), false};
    const std::size_t room = kBalloonTextUnits - utf8_to_utf16(kBalloonRest).size();
    std::size_t keep = 0;
    for (std::size_t end : sentence_ends(wide)) {
        if (end > room) break;
        keep = end;
    }
    if (keep > 0) return {utf16_to_utf8(std::u16string_view(wide).substr(0, keep)) + std::string(kBalloonRest), true};
    const std::u16string_view words = words_that_fit(wide, room - 1);
    return {utf16_to_utf8(words) + "\u2026" + std::string(kBalloonRest), true};
}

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
