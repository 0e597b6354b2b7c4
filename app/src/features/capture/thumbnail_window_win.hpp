// The capture thumbnail: a layered, topmost window that never takes the focus, at the bottom
// right of the capture's monitor. Shell thread only; its state lives in a slot of that thread.
// show_thumbnail and hide_thumbnail (thumbnail_window.hpp) are its entry points.
#pragma once

#include <windows.h>

namespace tavrin {

inline constexpr wchar_t kThumbnailClass[] = L"TavrinClipboardManagerThumbnail";
inline constexpr wchar_t kThumbnailTitle[] = L"Capture thumbnail";
inline constexpr UINT_PTR kThumbnailTimer = 1;
inline constexpr UINT kThumbnailTimerMs = 40;

LRESULT CALLBACK thumbnail_wnd_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace tavrin
