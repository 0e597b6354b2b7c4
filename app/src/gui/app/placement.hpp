// Where the main window opens for each view: its size in points, and the rectangle on the work area
// of the monitor under the pointer. Pure geometry here, any thread; placement_win.hpp applies it.
#pragma once

#include <cstdint>

#include "base/geometry.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

struct SizePt {
    double width = 0;
    double height = 0;
    friend bool operator==(const SizePt&, const SizePt&) = default;
};

// The window of each view in points (Hidden has the List's size).
SizePt view_size(View view);

// The least size of each view in points: a work area smaller than the view's size shrinks the
// window (its page scrolls inside), but not below this.
SizePt view_min_size(View view);

// The window's rectangle for `view`: its size cut to the work area (not below its least size), at
// the pointer (offset 12 points up and left) or centred on the work area, then pushed inside it;
// a window still larger than the work area keeps its top-left corner on the work area's.
PixelRect place_view(View view, bool at_pointer, PixelPoint cursor, PixelRect work_area, double scale);

// What the GUI does with its window when it compares Core's view and count of requests with those
// it last acted on: nothing, hide it, or show and place it. A view asked for again while it is
// shown is placed and brought to the front again, as the first request did.
enum class WindowStep : std::uint8_t { None, Hide, Show };
WindowStep window_step(View shown, std::uint64_t shown_requests, View view, std::uint64_t requests);

// Only the List opens at the pointer, and only when the preferences say so.
bool opens_at_pointer(View view, bool placement_is_pointer);

}  // namespace tavrin::gui
