// Quick paste on the Windows clipboard: the shortcut puts the n-th history item on the clipboard
// and types Ctrl+V into the window that was in front, here Notepad's edit control.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "base/json.hpp"
#include "shell/shell_ids.hpp"
#include "shell_fixture_win.hpp"
#include "sys/handles_win.hpp"

namespace tavrin::testing {
namespace {

// Opening fails while another program has the clipboard open, hence the retries. The size counts
// the terminating null: "older words" has 11 characters, so 12 * 2 = 24 bytes.
void put_text_on_clipboard(const std::wstring& text) {
    ASSERT_TRUE(wait_until([] { return OpenClipboard(nullptr) != FALSE; }));
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    // After a successful call the system owns the block, so it is freed here just on failure.
    if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
    CloseClipboard();
}

struct FoundWindow {
    DWORD process;
    HWND hwnd;
};

// Finds the first visible window of the process that has no owner window, which leaves out owned
// dialogs. The callback gets the struct through its LPARAM and returns FALSE to end the search;
// with no match the handle stays null.
HWND top_window_of(DWORD process) {
    FoundWindow found{process, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<FoundWindow*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == f.process && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == nullptr) {
                f.hwnd = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.hwnd;
}

std::wstring text_of(HWND hwnd) {
    wchar_t buffer[256] = {};
    // WM_GETTEXT is sent directly because GetWindowTextW doesn't read a control in another
    // process. If Notepad hangs, the call gives up and the zeroed buffer reads as an empty string.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

// Notepad in a process of its own, ended with the test.
class Notepad {
public:
    Notepad() {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        // CreateProcessW may write to its command line, so it gets a mutable string.
        std::wstring command = L"\"" + std::wstring(system) + L"\\notepad.exe\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = KernelHandle(info.hProcess);
            KernelHandle thread(info.hThread);
            WaitForInputIdle(process_.get(), 10000);
            // An idle process may not show its window yet, so the window is polled for. If it
            // never appears, edit_ stays null and the test's ASSERT reports it.
            wait_until([&] { return (window_ = top_window_of(info.dwProcessId)) != nullptr; }, std::chrono::seconds(10));
            if (window_ != nullptr) edit_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
        }
    }
    ~Notepad() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            // TerminateProcess returns before the process is gone, so the end is awaited.
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    HWND window() const { return window_; }
    HWND edit() const { return edit_; }

private:
    KernelHandle process_;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(ShellThread, QuickPasteTypesTheItemIntoTheWindowInFront) {
    start(Engine::Windows);
    ASSERT_TRUE(engine_request(core_->engine, "watch.start", json::Value::object()).ok());
    // Two copies: item 1 is the newer one and stays on the clipboard, item 2 has to be put back.
    put_text_on_clipboard(L"older words");
    // The first copy must be in the history before the second replaces it on the clipboard.
    ASSERT_TRUE(wait_until([&] { return items().size() == 1; }));
    put_text_on_clipboard(L"newer words");
    ASSERT_TRUE(wait_until([&] { return items().size() == 2; }));
    ASSERT_EQ(items()[1].preview, "older words");

    Notepad notepad;
    ASSERT_NE(notepad.edit(), nullptr);
    SetForegroundWindow(notepad.window());
    // The paste goes to the window in front, so the hotkey waits until that is Notepad.
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == notepad.window(); }));
    ASSERT_EQ(text_of(notepad.edit()), L"");

    // Ids count from the first item, so + 1 means item 2, "older words".
    PostMessageW(shell_, WM_HOTKEY, kQuickPasteFirstId + 1, 0);
    EXPECT_TRUE(wait_until([&] { return text_of(notepad.edit()) == L"older words"; }, std::chrono::seconds(10)))
        << wide_to_utf8(text_of(notepad.edit()));
    // The pasted item moved to the front of the history.
    EXPECT_TRUE(wait_until([&] { return !items().empty() && items()[0].preview == "older words"; }));
}

}  // namespace
}  // namespace tavrin::testing
