// Test helper for the recording scripts: a topmost window of one colour with the arrow pointer, so a
// recording of it has known pixels and a pointer to draw. Ends when closed or after 120 s.
//   colour-window.exe X Y WIDTH HEIGHT RRGGBB
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) return 64;
    const int x = _wtoi(argv[1]);
    const int y = _wtoi(argv[2]);
    const int w = _wtoi(argv[3]);
    const int h = _wtoi(argv[4]);
    const unsigned long rgb = std::wcstoul(argv[5], nullptr, 16);
    SetProcessDPIAware();
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = L"TavrinTestColourWindow";
    if (RegisterClassW(&wc) == 0) return 1;
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"Colour window",
                                  WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    SetTimer(window, 1, 120000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) DestroyWindow(window);
        DispatchMessageW(&msg);
    }
    DeleteObject(brush);
    return 0;
}
