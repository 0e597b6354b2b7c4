#include "gui/theme/points.hpp"

#include <cfloat>

namespace tavrin::gui {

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

}  // namespace tavrin::gui
