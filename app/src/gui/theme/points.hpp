// Points and pixels: the views lay out in points, the host draws at the window's DPI scale
// (base/geometry.hpp's scale_for_dpi; lengths round with its points_to_pixels).
// Pure functions, any thread.
#pragma once

#include <cstdint>

namespace tavrin::gui {

// The size a face is baked at: points times scale, at least 1.
float baked_font_size(float size_pt, double scale);

// What the host hands ImGui each frame after the Win32 backend wrote pixel values.
struct FrameMetrics {
    float display_w_pt = 0;
    float display_h_pt = 0;
    float framebuffer_scale = 1;
    float font_global_scale = 1;
};
FrameMetrics frame_metrics(float client_w_px, float client_h_px, double scale);

// A pointer position in pixels to points; ImGui's "no pointer" value (-FLT_MAX) passes through.
float pointer_to_points(float px, double scale);

}  // namespace tavrin::gui
