// The Windows clipboard: opening it, reading one state of it into the engine's neutral view,
// writing a list of entries, the change count and the source application.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/engine_error.hpp"
#include "base/picture_scratch.hpp"
#include "base/result.hpp"
#include "pasteboard/clip_content.hpp"
#include "pasteboard/formats.hpp"
#include "pasteboard/pasteboard.hpp"

namespace tavrin {

// OpenClipboard with retries (20 attempts, 325 ms of sleeping at most). True: the clipboard is
// open and the caller must close it.
bool open_clipboard_with_retry(HWND owner);

// RegisterClipboardFormatW of the name; 0 on failure. Not cached.
std::uint32_t register_clipboard_format(std::string_view name);

// The ids of the registered formats the engine recognises (known_registered_names), looked up once,
// so that a read names the formats on the clipboard without asking Windows for each name. A name
// that can't be registered has no id and is never found.
struct KnownFormats {
    std::vector<std::pair<std::uint32_t, std::string_view>> registered;
};
KnownFormats known_clipboard_formats();

// The name of a format id: the fixed names of the standard formats, the recognised registered
// names, or "CF_" and the id.
std::string known_format_name(const KnownFormats& known, std::uint32_t id);

// The entries standing for a content, with the registered ids of this session.
std::vector<ClipboardEntry> clipboard_entries_for_content(const ClipContent& content);

// What the engine puts on the clipboard for a content: its entries, then the engine's mark of it
// under `key` (unless the mark's format can't be registered). The application's own writes
// (captures) carry no mark: the history records them like any copy.
std::vector<ClipboardEntry> engine_entries_for_content(const ClipContent& content, const MarkKey& key);

// GetClipboardSequenceNumber, widened.
std::uint64_t windows_change_count();

// The program of the last foreground window asked about: a copy made in the same window as the one
// before needs no look at its process. Any thread.
struct SourceAppCache {
    std::mutex mutex;
    HWND window = nullptr;  // guarded by mutex, as the two below
    DWORD process_id = 0;
    std::string name;
};

// The file stem of the foreground application's program file, or empty; asked of the system only
// when the foreground window is another than the cached one's.
std::string windows_source_app(SourceAppCache* cache = nullptr);

// This logon session (the logon's id) and when the system started: what the clipboard's sequence
// numbers belong to.
PasteboardSession windows_clipboard_session();

// What a read works with, each kept by its reader between reads (the engine's reader always has
// them all). Without a window the read makes one for itself; without the known formats it looks
// them up.
struct ClipboardReading {
    // The window the clipboard is opened with: under Wine an open without a window succeeds while
    // another program that opened it without one is in the middle of its copy, and takes the
    // clipboard from it (that program's data then never reaches the clipboard). With a window the
    // open waits its turn, as on Windows.
    HWND owner = nullptr;
    const KnownFormats* formats = nullptr;
    const MarkKey* own_mark = nullptr;  // content with the engine's mark under it is the engine's write
    PictureScratch* pictures = nullptr;  // where a DIB is converted
};

// Copies out one clipboard state while the clipboard is open, with its sequence number (which
// nobody else can change while it is open), then classifies it. Unavailable when the clipboard
// could not be opened or a listed format could not be fetched.
PasteboardCapture windows_read(bool skip_concealed, const ClipboardReading& with = {});

// The write step: empties the clipboard (making `owner` its owner) and puts the entries on it in
// order. Answers the sequence number right after the clipboard was closed (see run_clipboard_write).
Result<std::uint64_t, PasteboardWriteError> write_clipboard_entries(HWND owner,
                                                                    const std::vector<ClipboardEntry>& entries);

}  // namespace tavrin
