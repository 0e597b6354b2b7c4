#include "base/geometry.hpp"

#include <cmath>
#include <limits>

namespace tavrin {

double scale_for_dpi(std::uint32_t dpi, double zoom) {
    const double base = dpi == 0 ? 1.0 : static_cast<double>(dpi) / kBaseDpi;
    return zoom > 0 ? base * zoom : base;
}

PixelPoint area_centre(const PixelRect& area) {
    // Integer halves of 64-bit sums, so far-apart edges can't overflow.
    const auto mid = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
    };
    return {mid(area.left, area.right), mid(area.top, area.bottom)};
}

std::int32_t round_to_pixels(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);  // halves away from zero
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

std::int32_t points_to_pixels(double points, double scale) { return round_to_pixels(points * scale); }

}  // namespace tavrin
