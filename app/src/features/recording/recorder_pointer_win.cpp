/*
 * Puts the cursor into a BGRA picture and takes it out again. Drawing saves the pixels the cursor
 * will cover, copies the same pixels onto the canvas's DIB, lets GDI draw the cursor over them and
 * copies the result back; erasing restores the saved pixels. The canvas carries that state between
 * the two calls, so it must be made first, and each drawing erased before the next one on the same
 * picture, because a new drawing forgets the old rectangle.
 */
#include "features/recording/recorder_pointer_win.hpp"

#include <algorithm>
#include <cstring>

#include "platform/sys/window_win.hpp"

namespace tavrin::recording {

namespace {

// Copies a rectangle of BGRA rows between two buffers of their own strides (in pixels).
void copy_rect(const std::uint8_t* from, std::int32_t from_stride, std::int32_t fx, std::int32_t fy, std::uint8_t* to,
               std::int32_t to_stride, std::int32_t tx, std::int32_t ty, std::int32_t width, std::int32_t height) {
    for (std::int32_t row = 0; row < height; ++row) {
        // Widened before the multiplication, so the offset is worked out in size_t. Coordinates
        // must already be clipped: a negative one isn't caught here.
        std::memcpy(to + (static_cast<std::size_t>(ty + row) * to_stride + tx) * 4,
                    from + (static_cast<std::size_t>(fy + row) * from_stride + fx) * 4, static_cast<std::size_t>(width) * 4);
    }
}

POINT hot_spot_of(PointerCanvas& c, HCURSOR cursor, const HotSpotLookup& lookup) {
    for (const PointerCanvas::HotSpot& s : c.hot_spots) {
        if (s.cursor == cursor) return s.at;
    }
    const POINT hot = lookup(cursor);
    c.hot_spots.push_back({cursor, hot});
    return hot;
}

}  // namespace

// GDI doesn't delete a bitmap that is still selected into a DC, so the selection goes first. Also
// clears a half-made canvas when make_pointer_canvas fails.
void drop_pointer_canvas(PointerCanvas& c) {
    c.selected.reset();
    c.dc.reset();
    c.bitmap.reset();
    c.bits = nullptr;
    c.size = 0;
    c.saved = {};
    c.saved_at = RECT{};
    c.hot_spots = {};
}

bool make_pointer_canvas(PointerCanvas& c) {
    // DrawIconEx with DI_DEFAULTSIZE draws every cursor at the icon size.
    const std::int32_t size = std::max(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    void* bits = nullptr;
    // Top-down, so row 0 comes first in memory as copy_rect expects.
    c.bitmap.reset(create_top_down_dib(nullptr, size, size, &bits));
    if (!c.bitmap) {
        drop_pointer_canvas(c);
        return false;
    }
    {
        const WindowDc screen(nullptr);
        c.dc.reset(CreateCompatibleDC(screen.get()));
    }
    if (!c.dc) {
        drop_pointer_canvas(c);
        return false;
    }
    c.selected.emplace(c.dc.get(), c.bitmap.get());
    c.bits = static_cast<std::uint8_t*>(bits);
    c.size = size;
    // Room for the whole patch, so drawing a frame never allocates; a clipped pointer uses only
    // the front of it.
    c.saved.assign(static_cast<std::size_t>(size) * size * 4, 0);
    return true;
}

POINT system_hot_spot(HCURSOR cursor) {
    ICONINFO icon{};
    if (!GetIconInfo(cursor, &icon)) return {0, 0};
    // The bitmaps GetIconInfo made are ours.
    const BitmapOwner mask(icon.hbmMask);
    const BitmapOwner colour(icon.hbmColor);
    return {static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
}

void erase_pointer(PointerCanvas& c, const CaptureRect& capture, std::span<std::uint8_t> picture) {
    const RECT r = c.saved_at;
    // Cleared before the copy, so a second call finds an empty rectangle and leaves the picture
    // alone.
    c.saved_at = RECT{};
    const std::int32_t width = r.right - r.left;
    const std::int32_t height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    copy_rect(c.saved.data(), width, 0, 0, picture.data(), static_cast<std::int32_t>(capture.width), r.left, r.top,
              width, height);
}

void draw_pointer(PointerCanvas& c, const CaptureRect& capture, std::span<std::uint8_t> picture, const CURSORINFO& info,
                  const HotSpotLookup& lookup) {
    c.saved_at = RECT{};
    if ((info.flags & CURSOR_SHOWING) == 0 || info.hCursor == nullptr) return;
    const POINT hot = hot_spot_of(c, info.hCursor, lookup);
    // The patch's corner in the picture, and the part of the patch that lies inside the picture.
    const std::int32_t px = info.ptScreenPos.x - hot.x - capture.left;
    // With a 32-pixel patch, a pointer at x 5, hot spot 10 and capture left 0, px is -5: columns 0
    // to 26 of the picture take patch columns 5 to 31.
    const std::int32_t py = info.ptScreenPos.y - hot.y - capture.top;
    const RECT inside{std::max(px, 0), std::max(py, 0), std::min(px + c.size, static_cast<std::int32_t>(capture.width)),
                      std::min(py + c.size, static_cast<std::int32_t>(capture.height))};
    const std::int32_t width = inside.right - inside.left;
    const std::int32_t height = inside.bottom - inside.top;
    if (width <= 0 || height <= 0) return;

    const auto stride = static_cast<std::int32_t>(capture.width);
    copy_rect(picture.data(), stride, inside.left, inside.top, c.saved.data(), width, 0, 0, width, height);
    c.saved_at = inside;
    // The cursor's transparent and inverting parts need the picture beneath them. Patch pixels
    // outside the picture are stale but never copied back.
    copy_rect(picture.data(), stride, inside.left, inside.top, c.bits, c.size, inside.left - px, inside.top - py, width,
              height);
    DrawIconEx(c.dc.get(), 0, 0, info.hCursor, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    // GDI may batch its drawing; the DIB's memory can be read directly only after the flush.
    GdiFlush();
    copy_rect(c.bits, c.size, inside.left - px, inside.top - py, picture.data(), stride, inside.left, inside.top, width,
              height);
}

void draw_current_pointer(PointerCanvas& c, const CaptureRect& capture, std::span<std::uint8_t> picture) {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (GetCursorInfo(&info)) {
        draw_pointer(c, capture, picture, info);
    } else {
        // No pointer was drawn, so the following erase must not restore an older frame's pixels.
        c.saved_at = RECT{};
    }
}

}  // namespace tavrin::recording
