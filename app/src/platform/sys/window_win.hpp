// Our own windows: bringing one to the front (any thread that owns the window), and the pictures
// they paint and grab in memory: 32-bit top-down DIB sections, BGRA rows with the top row first.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tavrin {

// Brings the window to the front with the keyboard focus, attaching to the foreground window's
// input when a plain SetForegroundWindow is refused.
void force_foreground(HWND window);

// A width × height section; `bits` receives its rows. Null (and `bits` null) when it can't be
// made; the caller owns what comes back.
HBITMAP create_top_down_dib(HDC dc, std::int32_t width, std::int32_t height, void** bits);

}  // namespace tavrin
