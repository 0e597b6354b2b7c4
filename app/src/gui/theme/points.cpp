#include "gui/theme/points.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tavrin::ui {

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

float baked_font_size(float size_pt, double scale) {
    const float px = static_cast<float>(size_pt * scale);
    return px < 1.0f ? 1.0f : px;
}

FrameMetrics frame_metrics(float client_w_px, float client_h_px, double scale) {
    const float s = scale > 0 ? static_cast<float>(scale) : 1.0f;
    return FrameMetrics{client_w_px / s, client_h_px / s, s, 1.0f / s};
}

float pointer_to_points(float px, double scale) {
    if (px <= -FLT_MAX || scale <= 0) return px;
    return px / static_cast<float>(scale);
}

}  // namespace tavrin::ui
