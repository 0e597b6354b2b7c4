// Test helper for the paste test: a small window with an edit control that takes the foreground,
// asks the running copy for its history with WM_HOTKEY 1 (the Show History shortcut) and writes the
// edit control's text, as UTF-8, to OUTFILE whenever it changes. Ends when its window is closed or
// after 120 s. With --cover it asks for nothing and is a plain window over most of the screen
// (all but a 100-pixel band at the top and left, where the tray is), in front of the others.
//   edit-window.exe OUTFILE [--cover]
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/text.hpp"
#include "features/shell/shell_ids.hpp"
#include "platform/folders/folders.hpp"

namespace {

HWND g_edit = nullptr;

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_SETFOCUS && g_edit != nullptr) {
        SetFocus(g_edit);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void save(const std::wstring& out, const std::wstring& text) {
    const std::string utf8 = tavrin::wide_to_utf8(text);
    if (FILE* f = _wfopen(out.c_str(), L"wb")) {
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    const std::wstring out = argv[1];
    const bool cover = argc > 2 && std::wstring(argv[2]) == L"--cover";
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinTestEditWindow";
    RegisterClassW(&wc);
    const int width = cover ? GetSystemMetrics(SM_CXSCREEN) - 100 : 400;
    const int height = cover ? GetSystemMetrics(SM_CYSCREEN) - 100 : 200;
    HWND window = CreateWindowExW(0, wc.lpszClassName, cover ? L"Cover" : L"Paste target",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, width, height, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 360, 24,
                             window, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(g_edit);
    const std::wstring klass = tavrin::utf8_to_wide(tavrin::kShellWindowClass);
    const std::wstring title = tavrin::utf8_to_wide(tavrin::instance_name());
    bool posted = cover;
    std::wstring last = L"\x1";
    const ULONGLONG deadline = GetTickCount64() + 120000;
    while (GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Once this window is in front, the shell remembers it as the paste target.
        if (!posted && GetForegroundWindow() == window) {
            Sleep(300);
            if (HWND shell = FindWindowW(klass.c_str(), title.c_str())) {
                posted = PostMessageW(shell, WM_HOTKEY, 1, 0) != FALSE;
                if (posted) std::printf("posted\n"), std::fflush(stdout);
            }
        }
        wchar_t buffer[1024] = {};
        GetWindowTextW(g_edit, buffer, 1024);
        if (last != buffer) {
            last = buffer;
            save(out, last);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return 0;
}
