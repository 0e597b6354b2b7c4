// The mouse pointer drawn into a recording's frames: a copy of each written picture on a DIB
// section, with the pointer where it is at that moment. Hot spots are kept per cursor handle, so
// a cursor seen again costs no GetIconInfo. Recording thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "recording/recorder_rules.hpp"

namespace tavrin::recording {

struct PointerCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::uint8_t* bits = nullptr;  // BGRA rows of width × 4 bytes, top row first
    HGDIOBJ old_object = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    struct HotSpot {
        HCURSOR cursor;
        POINT at;
    };
    std::vector<HotSpot> hot_spots;  // in order of first sight
};

// A w × h canvas; false (and nothing held) when the DIB section or its DC can't be made.
bool make_pointer_canvas(PointerCanvas& canvas, std::uint32_t w, std::uint32_t h);
void drop_pointer_canvas(PointerCanvas& canvas);

// A cursor's hot spot as the system tells it (GetIconInfo); (0, 0) when it can't.
POINT system_hot_spot(HCURSOR cursor);
using HotSpotLookup = std::function<POINT(HCURSOR)>;

// Draws the pointer `info` describes into the canvas, the capture's origin being (left, top) on
// the screen; a hidden or missing cursor draws nothing. `lookup` is asked once per cursor handle.
void draw_pointer(PointerCanvas& canvas, const CaptureRect& capture, const CURSORINFO& info,
                  const HotSpotLookup& lookup = system_hot_spot);

// The picture to encode: `bgra` copied onto the canvas with the current pointer drawn in.
std::span<const std::uint8_t> picture_with_pointer(PointerCanvas& canvas, const CaptureRect& capture,
                                                   std::span<const std::uint8_t> bgra);

}  // namespace tavrin::recording
