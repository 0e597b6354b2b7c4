#include "base/geometry.hpp"

#include <cmath>
#include <limits>

namespace tavrin {

double scale_for_dpi(std::uint32_t dpi, double zoom) {
    const double base = dpi == 0 ? 1.0 : static_cast<double>(dpi) / kBaseDpi;
    return zoom > 0 ? base * zoom : base;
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
