/*
 * Puts the mouse pointer into captured pictures through GDI. A canvas pairs a DIB section with a
 * memory DC, so plain memory copies and GDI drawing reach the same pixels. It must be made
 * successfully before a picture is passed in, and dropped at the end.
 */
#include "recording/recorder_pointer_win.hpp"

#include <cstring>

#include "sys/dib_win.hpp"

namespace tavrin::recording {

void drop_pointer_canvas(PointerCanvas& c) {
    if (c.dc != nullptr) {
        // A bitmap still selected into a DC can't be deleted, so the old one goes back first.
        if (c.old_object != nullptr) SelectObject(c.dc, c.old_object);
        DeleteDC(c.dc);
    }
    if (c.bitmap != nullptr) DeleteObject(c.bitmap);
    // Resetting the fields makes a second drop harmless.
    c = PointerCanvas{};
}

bool make_pointer_canvas(PointerCanvas& c, std::uint32_t w, std::uint32_t h) {
    void* bits = nullptr;
    c.bitmap = create_top_down_dib(nullptr, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), &bits);
    if (c.bitmap == nullptr || bits == nullptr) {
        drop_pointer_canvas(c);
        return false;
    }
    HDC screen = GetDC(nullptr);
    c.dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (c.dc == nullptr) {
        drop_pointer_canvas(c);
        return false;
    }
    c.old_object = SelectObject(c.dc, c.bitmap);
    c.bits = static_cast<std::uint8_t*>(bits);
    c.width = w;
    c.height = h;
    return true;
}

POINT system_hot_spot(HCURSOR cursor) {
    ICONINFO icon{};
    if (!GetIconInfo(cursor, &icon)) return {0, 0};
    // GetIconInfo creates both bitmaps for the caller, who must delete them.
    if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
    if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
    return {static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
}

void draw_pointer(PointerCanvas& c, const CaptureRect& capture, const CURSORINFO& info, const HotSpotLookup& lookup) {
    if ((info.flags & CURSOR_SHOWING) == 0 || info.hCursor == nullptr) return;
    POINT hot{0, 0};
    bool known = false;
    for (const PointerCanvas::HotSpot& s : c.hot_spots) {
        if (s.cursor == info.hCursor) {
            hot = s.at;
            known = true;
            break;
        }
    }
    if (!known) {
        hot = lookup(info.hCursor);
        c.hot_spots.push_back({info.hCursor, hot});
    }
    // A pointer at x 500 with hot spot 4 and capture left 100 is drawn at 396.
    DrawIconEx(c.dc, info.ptScreenPos.x - hot.x - capture.left, info.ptScreenPos.y - hot.y - capture.top, info.hCursor,
               0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    // GDI may batch drawing; the flush finishes it before the bits are read directly.
    GdiFlush();
}

std::span<const std::uint8_t> picture_with_pointer(PointerCanvas& c, const CaptureRect& capture,
                                                   std::span<const std::uint8_t> bgra) {
    // `bgra` must not be larger than the canvas.
    std::memcpy(c.bits, bgra.data(), bgra.size());
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (GetCursorInfo(&info)) draw_pointer(c, capture, info);
    // The span points into the canvas, so it holds only until the next picture or the drop.
    return {c.bits, bgra.size()};
}

}  // namespace tavrin::recording
