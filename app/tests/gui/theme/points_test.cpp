// The frame's metrics in points and in pixels.
#include <gtest/gtest.h>

#include <cfloat>

#include "gui/theme/points.hpp"

namespace tavrin::gui {
namespace {

TEST(Points, FrameMetricsLayOutInPoints) {
    // At scale 2, 920 x 1080 pixels become 460 x 540 points, and the font scale is the inverse,
    // 0.5.
    const FrameMetrics m = frame_metrics(920, 1080, 2.0);
    EXPECT_FLOAT_EQ(m.display_w_pt, 460);
    EXPECT_FLOAT_EQ(m.display_h_pt, 540);
    EXPECT_FLOAT_EQ(m.framebuffer_scale, 2);
    EXPECT_FLOAT_EQ(m.font_global_scale, 0.5f);
    EXPECT_FLOAT_EQ(pointer_to_points(300, 1.5), 200);
    // -FLT_MAX must come back unchanged, not halved.
    EXPECT_EQ(pointer_to_points(-FLT_MAX, 2), -FLT_MAX);
    EXPECT_FLOAT_EQ(baked_font_size(13, 1.5), 19.5f);
    // 0.1 times 1 is raised to 1.
    EXPECT_FLOAT_EQ(baked_font_size(0.1f, 1), 1.0f);
}

}  // namespace
}  // namespace tavrin::gui
