// Test helper for the update scripts, run under the same environment as the program:
//   update-helper.exe tray-restart [TIMEOUT_MS]
//       opens the notification-area menu of this instance's copy and chooses its second-last item
//       ("Restart to Update…" while an update is staged) with the keys Up, Up, Enter; prints the copy's
//       process id; exit 0, 2 when no shell window or no menu appeared in time
//   update-helper.exe hold-name SECONDS
//       takes this instance's single-instance name, as a copy that is slow to quit or a process that
//       squats on the name would, prints its process id and lets go after SECONDS; exit 0, 2 when the
//       name was taken already
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "base/text.hpp"
#include "entry/main/startup.hpp"
#include "features/shell/shell_ids.hpp"
#include "platform/folders/folders.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace {

HWND wait_for_window(const wchar_t* klass, const wchar_t* title, ULONGLONG deadline) {
    for (;;) {
        HWND window = FindWindowW(klass, title);
        if (window != nullptr && (title != nullptr || IsWindowVisible(window))) return window;
        if (GetTickCount64() >= deadline) return nullptr;
        Sleep(50);
    }
}

void press(HWND menu, WPARAM key) {
    PostMessageW(menu, WM_KEYDOWN, key, 1);
    PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

int hold_name(DWORD seconds) {
    const std::wstring name = tavrin::utf8_to_wide(tavrin::single_instance_mutex_name(tavrin::instance_name()));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    std::fflush(stdout);
    Sleep(seconds * 1000);
    CloseHandle(mutex);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"hold-name") return hold_name(std::wcstoul(argv[2], nullptr, 10));
    if (argc < 2 || std::wstring(argv[1]) != L"tray-restart") return 64;
    const DWORD timeout = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 10000;
    const ULONGLONG deadline = GetTickCount64() + timeout;
    const std::wstring klass = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
    const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
    HWND shell = wait_for_window(klass.c_str(), title.c_str(), deadline);
    if (shell == nullptr) return 2;
    DWORD pid = 0;
    GetWindowThreadProcessId(shell, &pid);
    std::printf("%lu\n", static_cast<unsigned long>(pid));
    std::fflush(stdout);
    if (!PostMessageW(shell, tavrin::message_id(tavrin::ShellMessage::TrayCallback), 0, WM_CONTEXTMENU)) return 1;
    // The popup menu's window class is the system's "#32768".
    HWND menu = wait_for_window(MAKEINTATOM(32768), nullptr, deadline);
    if (menu == nullptr) return 2;
    press(menu, VK_UP);
    press(menu, VK_UP);
    press(menu, VK_RETURN);
    return 0;
}
