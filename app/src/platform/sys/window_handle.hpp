// The owner window of a dialog, without pulling <windows.h> into every caller: this is the same
// type as HWND (windows.h declares HWND as a pointer to `struct HWND__`).
#pragma once

struct HWND__;

namespace tavrin {

using WindowHandle = HWND__*;

}  // namespace tavrin
