// Opening the clipboard, naming and registering formats, and the write step.
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "base/text.hpp"
#include "pasteboard/open_retry.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "pasteboard/windows/handles.hpp"

namespace tavrin {

namespace {

constexpr int format_name_units = 256;

EngineError clipboard_busy_error() {
    return engine_error(error_code::pasteboard, "Another app is holding the clipboard, so the item wasn't put on it");
}

// One entry onto the open clipboard; false when Windows didn't take it.
bool put_entry(const ClipboardEntry& entry) {
    GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, entry.data.empty() ? 1 : entry.data.size()));
    if (block.get() == nullptr) return false;
    {
        GlobalLockView view(block.get());
        if (!view.locked()) return false;
        if (!entry.data.empty()) std::memcpy(view.writable(), entry.data.data(), entry.data.size());
    }
    if (SetClipboardData(entry.format, block.get()) == nullptr) return false;
    block.release();
    return true;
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

std::string clipboard_format_name(std::uint32_t id) {
    std::u16string registered;
    if (id >= clipboard_format::first_registered) {
        wchar_t buffer[format_name_units] = {};
        const int count = GetClipboardFormatNameW(id, buffer, format_name_units);
        if (count > 0) registered.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(count));
    }
    return clipboard_format_name_from(id, registered);
}

std::vector<ClipboardEntry> clipboard_entries_for_content(const ClipContent& content) {
    return clipboard_entries_for_content_with(content, register_clipboard_format);
}

std::uint64_t windows_change_count() { return GetClipboardSequenceNumber(); }

Result<std::uint64_t, EngineError> write_clipboard_entries(HWND owner, const std::vector<ClipboardEntry>& entries) {
    OpenClipboardSession clipboard(open_clipboard_with_retry(owner));
    if (!clipboard.is_open()) return err(clipboard_busy_error());
    bool failed = false;
    if (EmptyClipboard() == FALSE) failed = true;
    for (const ClipboardEntry& entry : entries) {
        // A refused entry doesn't stop the others; the write is reported as failed at the end.
        if (!put_entry(entry)) failed = true;
    }
    clipboard.close();
    const DWORD error = GetLastError();
    const std::uint64_t sequence = GetClipboardSequenceNumber();
    if (failed) {
        return err(engine_error(error_code::pasteboard,
                                fmt::format("Windows didn't take the item onto the clipboard (error {})", error)));
    }
    return sequence;
}

}  // namespace tavrin
