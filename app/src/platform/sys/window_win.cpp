/*
 * Brings a window to the front, and makes 32-bit bitmaps whose pixels the program can reach
 * directly in memory.
 */
#include "platform/sys/window_win.hpp"

namespace tavrin {

void force_foreground(HWND window) {
    if (window == nullptr) return;
    if (SetForegroundWindow(window) && GetForegroundWindow() == window) return;
    const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD self = GetCurrentThreadId();
    // With no foreground thread there is nothing to attach to, and a thread can't be attached to
    // itself.
    if (foreground == 0 || foreground == self) return;
    // While attached, the two threads share their input state, so Windows treats the calls below
    // as coming from the foreground thread. The detach has to follow, or they would go on sharing
    // focus and key state.
    AttachThreadInput(self, foreground, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    AttachThreadInput(self, foreground, FALSE);
}

HBITMAP create_top_down_dib(HDC dc, std::int32_t width, std::int32_t height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap != nullptr && *bits == nullptr) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    if (bitmap == nullptr) *bits = nullptr;
    return bitmap;
}

}  // namespace tavrin
