// Test helper for the end-to-end scripts, run under the same environment as the program:
//   post-message.exe MESSAGE [TIMEOUT_MS [WPARAM [LPARAM]]]
//                                           waits for this instance's shell window, prints the
//                                           owner's process id, posts MESSAGE (0: post nothing)
//                                           with WPARAM and LPARAM (default 0); exit 0, or 2 when no
//                                           window appeared in time
//   post-message.exe --data-dir             prints the data folder
//   post-message.exe --foreground           prints the title of the foreground window and of the
//                                           window with the keyboard focus, one per line
//   post-message.exe --close TITLE          asks the top-level window of that title to close
//                                           (WM_CLOSE); exit 2 when there is none
//   post-message.exe --theme-changed        tells every top-level window that the light or dark
//                                           setting changed, as Windows does: WM_SETTINGCHANGE
//                                           with "ImmersiveColorSet", sent to all of them
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "base/text.hpp"
#include "features/shell/shell_ids.hpp"
#include "platform/folders/folders.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    if (std::wstring(argv[1]) == L"--data-dir") {
        std::printf("%s\n", tavrin::path_to_utf8(tavrin::data_dir()).c_str());
        return 0;
    }
    if (std::wstring(argv[1]) == L"--foreground") {
        const HWND front = GetForegroundWindow();
        // The focus belongs to the foreground window's thread: ask it from there.
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        const DWORD thread = front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0;
        const HWND focus = thread != 0 && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
        for (HWND window : {front, focus}) {
            wchar_t title[256] = {};
            if (window != nullptr) GetWindowTextW(window, title, 256);
            std::printf("%s\n", window == nullptr ? "<none>" : tavrin::wide_to_utf8(title).c_str());
        }
        return 0;
    }
    if (std::wstring(argv[1]) == L"--close" && argc > 2) {
        HWND window = FindWindowW(nullptr, argv[2]);
        if (window == nullptr) return 2;
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (std::wstring(argv[1]) == L"--theme-changed") {
        static const wchar_t kArea[] = L"ImmersiveColorSet";
        DWORD_PTR answer = 0;
        return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kArea),
                                   SMTO_ABORTIFHUNG, 5000, &answer) != 0
                   ? 0
                   : 1;
    }
    const UINT message = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
    const DWORD timeout = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 10000;
    const WPARAM wparam = argc > 3 ? static_cast<WPARAM>(std::wcstoull(argv[3], nullptr, 0)) : 0;
    const LPARAM lparam = argc > 4 ? static_cast<LPARAM>(std::wcstoll(argv[4], nullptr, 0)) : 0;
    const std::wstring klass = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
    const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        if (HWND window = FindWindowW(klass.c_str(), title.c_str())) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            std::printf("%lu\n", static_cast<unsigned long>(pid));
            std::fflush(stdout);
            if (message != 0 && !PostMessageW(window, message, wparam, lparam)) return 1;
            return 0;
        }
        if (GetTickCount64() >= deadline) return 2;
        Sleep(100);
    }
}
