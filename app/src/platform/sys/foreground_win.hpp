// Bringing a window of ours to the front. Any thread that owns the window.
#pragma once

#include <windows.h>

namespace tavrin {

// Brings the window to the front with the keyboard focus, attaching to the foreground window's
// input when a plain SetForegroundWindow is refused.
void force_foreground(HWND window);

}  // namespace tavrin
