/*
 * Brings a window to the front, first by plain request, then by briefly sharing input with the
 * foreground thread.
 */
#include "platform/sys/foreground_win.hpp"

namespace tavrin {

void force_foreground(HWND window) {
    if (window == nullptr) return;
    if (SetForegroundWindow(window) && GetForegroundWindow() == window) return;
    const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD self = GetCurrentThreadId();
    // Zero means there is no foreground thread to attach to, and a thread can't attach to itself.
    if (foreground == 0 || foreground == self) return;
    AttachThreadInput(self, foreground, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    AttachThreadInput(self, foreground, FALSE);
}

}  // namespace tavrin
