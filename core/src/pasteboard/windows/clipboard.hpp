// The Windows clipboard: opening it, reading one state of it into the engine's neutral view,
// writing a list of entries, the change count and the source application.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The name of a format id: the fixed names, the registered name, or "CF_" and the id.
std::string clipboard_format_name(std::uint32_t id);

// The entries standing for a content, with the registered ids of this session.
std::vector<ClipboardEntry> clipboard_entries_for_content(const ClipContent& content);

// What the engine puts on the clipboard for a content: its entries, then the engine's mark (unless
// the mark's format can't be registered). The application's own writes (captures) carry no mark:
// the history records them like any copy.
std::vector<ClipboardEntry> engine_entries_for_content(const ClipContent& content);

// GetClipboardSequenceNumber, widened.
std::uint64_t windows_change_count();

// The file stem of the foreground application's program file, or empty.
std::string windows_source_app();

// This logon session (the logon's id) and when the system started: what the clipboard's sequence
// numbers belong to.
PasteboardSession windows_clipboard_session();

// Copies out one clipboard state while the clipboard is open, with its sequence number (which
// nobody else can change while it is open), then classifies it. Unavailable when the clipboard
// could not be opened or a listed format could not be fetched. A DIB is converted in `pictures`
// when given.
PasteboardCapture windows_read(bool skip_concealed, PictureScratch* pictures = nullptr);

// The neutral type names of what is on the clipboard now; none when it can't be opened.
std::optional<std::vector<std::string>> windows_clipboard_types();

// The write step: empties the clipboard (making `owner` its owner) and puts the entries on it in
// order. Answers the sequence number right after the clipboard was closed (see run_clipboard_write).
Result<std::uint64_t, PasteboardWriteError> write_clipboard_entries(HWND owner,
                                                                    const std::vector<ClipboardEntry>& entries);

}  // namespace tavrin
