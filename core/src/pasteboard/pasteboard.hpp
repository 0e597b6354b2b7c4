// The engine's only view of a clipboard: the Pasteboard interface, the reader that a
// pasteboard hands to the shared classifier, and the classifier's answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/engine_error.hpp"
#include "base/result.hpp"
#include "pasteboard/clip_content.hpp"
#include "pasteboard/mark.hpp"

namespace tavrin {

// Per-copy limits, applied to fetched bytes before anything is decoded or stored.
inline constexpr std::uint64_t max_text_bytes = 8ull * 1024 * 1024;
inline constexpr std::uint64_t max_flavor_bytes = 2ull * 1024 * 1024;
inline constexpr std::uint64_t max_picture_bytes = 64ull * 1024 * 1024;

enum class SkipReason { Files, Concealed, TextTooLarge, PictureTooLarge };

// "files", "concealed", "too_large" (a text or a picture): the word of the "skipped" event.
std::string_view skip_reason_word(SkipReason reason);

struct PasteboardEmpty {
    friend bool operator==(const PasteboardEmpty&, const PasteboardEmpty&) = default;
};
struct PasteboardSkipped {
    SkipReason reason;
    friend bool operator==(const PasteboardSkipped&, const PasteboardSkipped&) = default;
};
struct PasteboardContent {
    ClipContent content;
    friend bool operator==(const PasteboardContent&, const PasteboardContent&) = default;
};

class PasteboardReader;

// The content could not be had this time: another program held the clipboard, took it away in the
// middle of the read, or failed to give one of the listed formats. The change is to be read again.
// `partial` holds what this read did get, with each format that couldn't be had absent; none when
// nothing could be had (the clipboard couldn't be opened or listed). When the change is given up,
// that is what gets recorded, so one flavour its owner can't give doesn't cost the whole copy.
struct PasteboardUnavailable {
    std::shared_ptr<PasteboardReader> partial;
    friend bool operator==(const PasteboardUnavailable&, const PasteboardUnavailable&) = default;
};

// Record it, report it as skipped, ignore it, or read it again.
using PasteboardRead = std::variant<PasteboardEmpty, PasteboardSkipped, PasteboardContent, PasteboardUnavailable>;

// A read with the change count the clipboard had while it was held for the read: none when it
// couldn't be held. The clipboard can change between a look at the count and the read; the read
// then holds the later change, which must not be read again as a change of its own.
struct PasteboardCapture {
    PasteboardRead read;
    std::optional<std::uint64_t> change_count;
    friend bool operator==(const PasteboardCapture&, const PasteboardCapture&) = default;
};

// A write that failed, with the change count it left behind when it changed the clipboard all the
// same (emptied it, or put only some of the entries on it): that content is the engine's own too.
// `detail` is for the log alone: which step failed, with the system's code.
struct PasteboardWriteError {
    EngineError error;
    std::optional<std::uint64_t> changed_to;
    std::string detail;

    PasteboardWriteError(EngineError e, std::optional<std::uint64_t> changed = std::nullopt, std::string why = {})
        : error(std::move(e)), changed_to(changed), detail(std::move(why)) {}
    friend bool operator==(const PasteboardWriteError&, const PasteboardWriteError&) = default;
};

// A captured clipboard content as the classifier sees it. Data is fetched lazily, one type at a time.
class PasteboardReader {
public:
    virtual ~PasteboardReader() = default;
    // Neutral type names in the implementation's order, duplicates allowed.
    virtual std::vector<std::string> types() = 0;
    // The bytes of the first entry of that type; none when absent or unavailable.
    virtual std::optional<std::string> read(std::string_view type_name) = 0;
    // PNG bytes for TIFF bytes, none when the reader cannot convert.
    virtual std::optional<std::string> tiff_to_png(std::string_view tiff) = 0;
    // Whether the picture was left unread for its size (a bitmap beyond the picture cap): no
    // picture then comes from read, and the copy is too large rather than empty.
    virtual bool picture_too_large() { return false; }
};

// What a clipboard's change counts belong to: counts of two sessions can't be compared, those of one
// can, across restarts of the program. On Windows a logon session since one start of the system.
struct PasteboardSession {
    std::string logon;  // empty: not known, and then never the same as another
    std::int64_t system_started_ms = 0;  // milliseconds since 1970 UTC

    friend bool operator==(const PasteboardSession&, const PasteboardSession&) = default;
};

// How far apart two readings of one system's start may be: it is worked out from the clock, which
// is set right now and then while the system runs.
inline constexpr std::int64_t system_start_slack_ms = 10 * 60 * 1000;

// Whether change counts seen in `a` and `b` can be compared.
bool same_pasteboard_session(const PasteboardSession& a, const PasteboardSession& b);

// A clipboard. Every operation may be called from several threads at once, and the engine calls
// none of them while it holds its history or thread-handle lock, but `change_count` and `session`,
// which never wait for the clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Changes whenever the content changes, writes included.
    virtual std::uint64_t change_count() = 0;
    // Captures and classifies the current content; Unavailable when it could not be had this time.
    virtual PasteboardCapture read(bool skip_concealed) = 0;
    // Replaces the whole content; answers the change count right after this write, which the
    // engine keeps to recognise its own write (a failed write that changed the clipboard names it too).
    virtual Result<std::uint64_t, PasteboardWriteError> write(const ClipContent& content) = 0;
    // The application the current content is attributed to, or empty.
    virtual std::string source_app() = 0;
    // Blocks up to `timeout`; may return earlier when the content changes.
    virtual void wait(std::chrono::milliseconds timeout) = 0;
    // Whether `wait` returns as soon as the content changes (the system tells of each change): the
    // engine then needn't look before a change but now and then.
    virtual bool wakes_on_change() { return false; }
    // Ends the `wait` in progress, or the next one: the engine stops.
    virtual void wake() {}
    // The session the change counts belong to; an unknown one unless the pasteboard says.
    virtual PasteboardSession session() { return {}; }

    // The key of the mark on the engine's writes: a new one for each pasteboard, until the engine
    // gives it the key of its data folder. Any thread.
    void set_mark_key(const MarkKey& key) {
        std::lock_guard lock(mark_mutex_);
        mark_key_ = key;
    }
    MarkKey mark_key() const {
        std::lock_guard lock(mark_mutex_);
        return mark_key_;
    }

private:
    mutable std::mutex mark_mutex_;
    MarkKey mark_key_ = new_mark_key();
};

// Decides what a captured content is: files and concealed markers first, then a text (which always
// wins over a picture offered with it), then a picture; a content that carries the engine's own
// mark under `own_mark` is the engine's write (nothing to record). Without a key no mark is the
// engine's.
PasteboardRead read_pasteboard_item(PasteboardReader& reader, bool skip_concealed,
                                    const MarkKey* own_mark = nullptr);

// An RTF or HTML flavour: none when not listed, not fetched or above the flavour limit; otherwise
// its bytes unchanged, so that a paste gives back exactly what was copied (valid UTF-8 or not).
std::optional<std::string> read_text_flavor(PasteboardReader& reader, const std::vector<std::string>& types,
                                            std::string_view type_name);

// `bytes` as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tavrin
