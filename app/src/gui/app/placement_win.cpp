#include "gui/app/placement_win.hpp"

#include "base/geometry_win.hpp"
#include "gui/app/placement.hpp"
#include "platform/sys/monitor_win.hpp"
#include "platform/sys/window_win.hpp"

namespace tavrin::gui {

namespace {

PixelPoint pointer() {
    POINT cursor{};
    GetCursorPos(&cursor);
    return from_point(cursor);
}

}  // namespace

void show_main_window(HWND window, View old_view, View view, bool at_pointer) {
    if (window == nullptr) return;
    const PixelPoint cursor = pointer();
    const Monitor m = monitor_at(cursor);
    const PixelRect r = place_view(view, at_pointer, cursor, m.work, m.scale);
    if (((old_view == View::List) != (view == View::List)) && IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
    LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    ex &= ~static_cast<LONG_PTR>(WS_EX_APPWINDOW | WS_EX_TOOLWINDOW);
    ex |= view == View::List ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    SetWindowLongPtrW(window, GWL_EXSTYLE, ex);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Topmost first, then the view's own place: HWND_NOTOPMOST alone leaves a window that was never
    // topmost where it is, so a view asked for again while covered would stay behind whenever the
    // foreground change doesn't raise it (a refused SetForegroundWindow; Wine without a window
    // manager). From topmost, HWND_NOTOPMOST puts it above every other ordinary window.
    SetWindowPos(window, HWND_TOPMOST, r.left, r.top, w, h, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    SetWindowPos(window, view == View::List ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, w, h, SWP_SHOWWINDOW);
    force_foreground(window);
}

void hide_window(HWND window) {
    if (window != nullptr && IsWindowVisible(window)) ShowWindow(window, SW_HIDE);
}

}  // namespace tavrin::gui
