// Pixel rectangles, the scale of a DPI and the rounding of scaled lengths.
#include <gtest/gtest.h>

#include <limits>

#include "base/geometry.hpp"

namespace tavrin {
namespace {

TEST(Geometry, RectEdgesAreExclusiveOnTheRightAndBottom) {
    const PixelRect r{-10, 5, 30, 25};
    EXPECT_EQ(r.width(), 40);
    EXPECT_EQ(r.height(), 20);
    EXPECT_TRUE(r.contains(-10, 5));
    EXPECT_TRUE(r.contains(29, 24));
    EXPECT_FALSE(r.contains(30, 24));
    EXPECT_FALSE(r.contains(29, 25));
    EXPECT_FALSE(r.contains(-11, 5));
}

// The point whose monitor takes a capture's thumbnail and its Preview.
TEST(Geometry, AreaCentreRoundsTowardZeroWithoutOverflow) {
    EXPECT_EQ(area_centre({0, 0, 1921, 1081}), (PixelPoint{960, 540}));
    EXPECT_EQ(area_centre({-2147483647, 0, 2147483647, 2}), (PixelPoint{0, 1}));
}

TEST(Geometry, ScaleFollowsDpiAndZoom) {
    struct Case {
        std::uint32_t dpi;
        double zoom;
        double scale;
    } cases[] = {{96, 1, 1.0},  {120, 1, 1.25}, {144, 1, 1.5}, {192, 1, 2.0},  {288, 1, 3.0},
                 {72, 1, 0.75}, {0, 1, 1.0},    {96, 2, 2.0},  {144, 2, 3.0}, {120, 0, 1.25}, {120, -1, 1.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(scale_for_dpi(c.dpi, c.zoom), c.scale) << c.dpi << " " << c.zoom;
}

TEST(Geometry, RoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        double value;
        std::int32_t pixels;
    } cases[] = {{2.5, 3},
                 {-2.5, -3},
                 {2.49, 2},
                 {12.5, 13},
                 {-12.5, -13},
                 {16.25, 16},
                 {0.0, 0},
                 {-0.4, 0},
                 {1e12, std::numeric_limits<std::int32_t>::max()},
                 {-1e12, std::numeric_limits<std::int32_t>::min()},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(round_to_pixels(c.value), c.pixels) << c.value;
    EXPECT_EQ(points_to_pixels(460, 1.5), 690);
    EXPECT_EQ(points_to_pixels(540, 1.25), 675);
    EXPECT_EQ(points_to_pixels(13, 1.5), 20);  // 19.5
}

}  // namespace
}  // namespace tavrin
