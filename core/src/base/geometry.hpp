// Pixel geometry shared by the windows, the capture and the recorder: rectangles, points and sizes
// in physical pixels, the scale of a DPI and how lengths round to pixels. Pure functions, any
// thread; geometry_win.hpp converts to and from Win32's RECT, POINT and SIZE.
#pragma once

#include <cstdint>

namespace tavrin {

// Edges, not origin and size: every user clips, compares and hands edges to the system as RECT
// does. Right and bottom exclusive.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool contains(std::int32_t x, std::int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A window's or a drawing's size; a decoded picture's is PictureSize (unsigned, as its pixels are
// counted).
struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The middle of the rectangle, halves rounded toward zero (the monitor of a captured area is the one
// nearest to it).
PixelPoint area_centre(const PixelRect& area);

inline constexpr std::uint32_t kBaseDpi = 96;

// Pixels a point at this DPI: DPI / 96 times the zoom (a zoom of 0 or less counts as 1); a DPI of 0
// (the query failed) counts as 96.
double scale_for_dpi(std::uint32_t dpi, double zoom = 1.0);

// To the nearest integer, halves away from zero, saturated to the 32-bit range (NaN gives 0). The
// one rounding of every length scaled to pixels.
std::int32_t round_to_pixels(double value);

// Pixel size of a length in points.
std::int32_t points_to_pixels(double points, double scale);

}  // namespace tavrin
