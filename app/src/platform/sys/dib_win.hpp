// The pictures the program paints and grabs in memory: 32-bit top-down DIB sections, BGRA rows with
// the top row first.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tavrin {

// A width × height section; `bits` receives its rows. Null (and `bits` null) when it can't be
// made; the caller owns what comes back.
HBITMAP create_top_down_dib(HDC dc, std::int32_t width, std::int32_t height, void** bits);

}  // namespace tavrin
