// Opening the clipboard, naming and registering formats, and the write step.
#include <cstring>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "base/handles_clipboard_win.hpp"
#include "base/text.hpp"
#include "pasteboard/open_retry.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "pasteboard/write_steps.hpp"

namespace tavrin {

namespace {

// One entry onto the open clipboard; the error number when Windows didn't take it, read before
// the block is freed.
std::optional<std::uint32_t> put_entry(const ClipboardEntry& entry) {
    GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, entry.data.empty() ? 1 : entry.data.size()));
    if (block.get() == nullptr) return GetLastError();
    {
        GlobalLockView view(block.get());
        if (!view.locked()) return GetLastError();
        if (!entry.data.empty()) std::memcpy(view.writable(), entry.data.data(), entry.data.size());
    }
    if (SetClipboardData(entry.format, block.get()) == nullptr) return GetLastError();
    block.release();
    return std::nullopt;
}

}  // namespace

bool open_clipboard_with_retry(HWND owner) {
    return open_with_retry([owner] { return OpenClipboard(owner) != FALSE; },
                           [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); });
}

std::uint32_t register_clipboard_format(std::string_view name) {
    const std::wstring wide = utf8_to_wide(name);
    return RegisterClipboardFormatW(wide.c_str());
}

KnownFormats known_clipboard_formats() {
    KnownFormats known;
    for (std::string_view name : known_registered_names) {
        if (const std::uint32_t id = register_clipboard_format(name); id != 0) known.registered.emplace_back(id, name);
    }
    return known;
}

std::string known_format_name(const KnownFormats& known, std::uint32_t id) {
    for (const auto& [known_id, name] : known.registered) {
        if (known_id == id) return clipboard_format_name_from(id, name);
    }
    return clipboard_format_name_from(id, {});
}

std::vector<ClipboardEntry> clipboard_entries_for_content(const ClipContent& content) {
    return clipboard_entries_for_content_with(content, register_clipboard_format);
}

std::vector<ClipboardEntry> engine_entries_for_content(const ClipContent& content, const MarkKey& key) {
    std::vector<ClipboardEntry> entries = clipboard_entries_for_content(content);
    // Without the mark the item still goes on: only its record after a restart is at stake.
    if (const std::uint32_t mark = register_clipboard_format(clipboard_name::engine_item); mark != 0)
        entries.push_back({mark, mark_for(key, content)});
    return entries;
}

std::uint64_t windows_change_count() { return GetClipboardSequenceNumber(); }

Result<std::uint64_t, PasteboardWriteError> write_clipboard_entries(HWND owner,
                                                                    const std::vector<ClipboardEntry>& entries) {
    std::optional<OpenClipboardSession> clipboard;
    ClipboardWriteCalls calls;
    calls.open = [&] { return clipboard.emplace(open_clipboard_with_retry(owner)).is_open(); };
    calls.empty = []() -> std::optional<std::uint32_t> {
        if (EmptyClipboard() == FALSE) return GetLastError();
        return std::nullopt;
    };
    calls.put = put_entry;
    calls.close = [&] { clipboard.reset(); };
    calls.sequence = [] { return windows_change_count(); };
    return run_clipboard_write(calls, entries);
}

}  // namespace tavrin
