// The overlay's window procedure and its label, for the overlay itself and for pictures of it in
// tests. Calling thread only.
#pragma once

#include <windows.h>

#include <string_view>

namespace tavrin {

// The overlay window's class and title; tests find it by them.
inline constexpr wchar_t kOverlayClassName[] = L"TavrinClipboardManagerSelection";
inline constexpr wchar_t kOverlayTitle[] = L"Select an area";

LRESULT CALLBACK selection_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// One label box: `x` is its right edge when `right_aligned`, else its centre; `y` its top.
void draw_overlay_label(HDC dc, std::wstring_view text, int x, int y, float scale, bool right_aligned);

}  // namespace tavrin
