// The mouse pointer drawn into a recording's frames. It is drawn straight into the grabbed picture
// through a cursor-sized DIB section, and the pixels it covered are put back once the frame is
// encoded, so the picture is never copied whole. Hot spots are kept per cursor handle, so a cursor
// seen again costs no GetIconInfo. Recording thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/handles_gdi_win.hpp"
#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {

struct PointerCanvas {
    // The patch the pointer is drawn on: `size` × `size` BGRA, the system's icon size.
    // Released in reverse order: the bitmap put out of the DC, the DC, the bitmap.
    BitmapOwner bitmap;
    MemoryDc dc;
    std::optional<Selected> selected;
    std::uint8_t* bits = nullptr;
    std::int32_t size = 0;
    // The picture's pixels under the last pointer drawn, and where (width 0: none kept).
    std::vector<std::uint8_t> saved;
    RECT saved_at{};
    struct HotSpot {
        HCURSOR cursor;
        POINT at;
    };
    std::vector<HotSpot> hot_spots;  // in order of first sight
};

// False (and nothing held) when the DIB section or its DC can't be made.
bool make_pointer_canvas(PointerCanvas& canvas);
void drop_pointer_canvas(PointerCanvas& canvas);

// A cursor's hot spot as the system tells it (GetIconInfo); (0, 0) when it can't.
POINT system_hot_spot(HCURSOR cursor);
using HotSpotLookup = std::function<POINT(HCURSOR)>;

// Draws the pointer `info` describes into `picture` (the capture's width × height BGRA rows), the
// capture's origin being (left, top) on the screen, keeping the pixels it covers. A hidden or
// missing cursor draws nothing. `lookup` is asked once per cursor handle.
void draw_pointer(PointerCanvas& canvas, const CaptureRect& capture, std::span<std::uint8_t> picture,
                  const CURSORINFO& info, const HotSpotLookup& lookup = system_hot_spot);
// The same with the pointer where it is now.
void draw_current_pointer(PointerCanvas& canvas, const CaptureRect& capture, std::span<std::uint8_t> picture);
// Puts back what the last pointer drawn covered; once only.
void erase_pointer(PointerCanvas& canvas, const CaptureRect& capture, std::span<std::uint8_t> picture);

}  // namespace tavrin::recording
