// The application's own clipboard writes, made on the shell thread, and Clear History.
#include <windows.h>

#include <cstring>
#include <thread>

#include "base/handles_clipboard_win.hpp"
#include "features/shell/shell_internal_win.hpp"
#include "features/shell/shell_texts.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "platform/sys/dialogs.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin {

namespace {

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetrySleepMs = 10;

bool open_clipboard(HWND owner) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(owner) != FALSE) return true;
        Sleep(kOpenRetrySleepMs);
    }
    return false;
}

// One entry onto the open clipboard. The block is freed unless the clipboard took it, also when
// it could not be locked.
bool place_entry(const ClipboardEntry& entry) {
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

bool write_entries(HWND owner, const std::vector<ClipboardEntry>& entries) {
    if (!open_clipboard(owner)) return false;
    OpenClipboardSession clipboard(true);
    EmptyClipboard();
    bool all = true;
    for (const ClipboardEntry& entry : entries) {
        if (!place_entry(entry)) all = false;
    }
    return all;
}

}  // namespace

void handle_write_clipboard(HWND hwnd, LPARAM lparam) {
    // Only a record that a thread of this process is lending right now.
    ShellClipboardWrite* write = lent_clipboard_writes().find(static_cast<std::uintptr_t>(lparam));
    if (write == nullptr) return;
    write->ok = write_entries(hwnd, write->entries);
}

void clear_history_with_confirm(std::shared_ptr<Core> core, HWND owner) {
    auto history = history_list(core->engine);
    if (!history) return;
    const std::optional<ClearHistoryPrompt> prompt = clear_history_prompt(history->items);
    if (!prompt) return;
    // A nested message loop: the shell window keeps handling messages while the dialog is open.
    if (!confirm_dialog(owner, prompt->title, prompt->instruction, prompt->content, prompt->button)) return;
    // Only the items the question counted: items copied while the dialog was open stay.
    std::vector<std::string> asked;
    for (const ClipItem& item : history->items)
        if (!item.pinned) asked.push_back(item.id);
    auto cleared = history_clear(core->engine, asked);
    if (!cleared) send_ui_event(*core, ui_event::Error{cleared.error()});
}

}  // namespace tavrin
