/*
 * Works out where and how large the main window opens, as plain arithmetic that keeps nothing
 * between calls. place_view takes a view's preferred and least sizes in points, converts them to
 * pixels with the scale, picks a corner and clamps it to the work area. window_step separately
 * decides from the last handled view and request count whether the window has to change at all.
 */
#include "gui/app/placement.hpp"

#include <algorithm>

namespace tavrin::gui {

SizePt view_size(View view) {
    switch (view) {
        case View::Settings: return {540, 760};
        case View::Update: return {520, 400};
        case View::Preview: return {672, 492};
        case View::Hidden:
        case View::List: break;
    }
    return {460, 540};
}

// The count is compared for inequality only: List at request 3 against List at request 4 gives
// Show although the view is the same.
WindowStep window_step(View shown, std::uint64_t shown_requests, View view, std::uint64_t requests) {
    if (view == shown && requests == shown_requests) return WindowStep::None;
    return view == View::Hidden ? WindowStep::Hide : WindowStep::Show;
}

SizePt view_min_size(View view) {
    switch (view) {
        case View::Settings: return {480, 320};
        case View::Update: return {440, 320};
        case View::Preview: return {560, 360};
        case View::Hidden:
        case View::List: break;
    }
    return {360, 300};
}

bool opens_at_pointer(View view, bool placement_is_pointer) { return view == View::List && placement_is_pointer; }

PixelRect place_view(View view, bool at_pointer, PixelPoint cursor, PixelRect work, double scale) {
    const SizePt size = view_size(view);
    const SizePt least = view_min_size(view);
    // 64-bit arithmetic: a far-off cursor or a huge scale must not overflow.
    const std::int64_t work_w = std::max<std::int64_t>(std::int64_t{work.right} - work.left, 0);
    const std::int64_t work_h = std::max<std::int64_t>(std::int64_t{work.bottom} - work.top, 0);
    const std::int32_t w = static_cast<std::int32_t>(std::max<std::int64_t>(
        std::min<std::int64_t>(points_to_pixels(size.width, scale), work_w), points_to_pixels(least.width, scale)));
    // The least size is applied last, so it wins over the work area. Settings at scale 1 on a work
    // area 700 pixels high gets min(760, 700) = 700; on one 300 high it gets 320 and sticks out.
    const std::int32_t h = static_cast<std::int32_t>(std::max<std::int64_t>(
        std::min<std::int64_t>(points_to_pixels(size.height, scale), work_h), points_to_pixels(least.height, scale)));
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (at_pointer) {
        const auto offset = static_cast<std::int64_t>(std::trunc(12.0 * scale));
        x = std::int64_t{cursor.x} - offset;
        y = std::int64_t{cursor.y} - offset;
    } else {
        // A window wider than the work area makes the difference negative and x falls left of the
        // area; the clamp below brings it back.
        x = work.left + (std::int64_t{work.right} - work.left - w) / 2;
        y = work.top + (std::int64_t{work.bottom} - work.top - h) / 2;
    }
    // The right edge is applied first and the left edge last, so the left one wins when both can't
    // hold. With a work area from 0 to 1920 and w = 460, x = 1888 becomes 1460 and x = -7 becomes
    // 0.
    x = std::max<std::int64_t>(std::min<std::int64_t>(x, std::int64_t{work.right} - w), work.left);
    y = std::max<std::int64_t>(std::min<std::int64_t>(y, std::int64_t{work.bottom} - h), work.top);
    const auto left = static_cast<std::int32_t>(x);
    const auto top = static_cast<std::int32_t>(y);
    return PixelRect{left, top, static_cast<std::int32_t>(x + w), static_cast<std::int32_t>(y + h)};
}

}  // namespace tavrin::gui
