// The capture thumbnail: a layered, topmost window that never takes the focus, at the bottom
// right of the capture's monitor. Shell thread only; its state lives in a slot of that thread.
// show_thumbnail and hide_thumbnail (thumbnail_window.hpp) are its entry points.
#pragma once

#include <windows.h>

#include <cstdint>

#include "features/capture/thumbnail_render.hpp"

namespace tavrin {

inline constexpr wchar_t kThumbnailClass[] = L"TavrinClipboardManagerThumbnail";
inline constexpr wchar_t kThumbnailTitle[] = L"Capture thumbnail";
inline constexpr UINT_PTR kThumbnailTimer = 1;
inline constexpr UINT kThumbnailTimerMs = 40;

// What tests and the self-test may look at.
struct ThumbnailView {
    HWND hwnd = nullptr;
    bool showing = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t alpha = 0;
    bool hovered = false;
    PixelRect close_rect;
};

// The calling thread's thumbnail, or a view with no window before the first one.
ThumbnailView thumbnail_view();

LRESULT CALLBACK thumbnail_wnd_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace tavrin
