// Pixel geometry to and from Win32's own structures, field by field.
#include <gtest/gtest.h>

#include "base/geometry_win.hpp"

namespace tavrin {
namespace {

TEST(GeometryWin, RectsPointsAndSizesConvertBothWays) {
    const PixelRect rects[] = {
        {0, 0, 0, 0}, {-1920, -8, 0, 1032}, {10, 20, 30, 40}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    for (const PixelRect& r : rects) {
        const RECT w = to_rect(r);
        EXPECT_EQ(w.left, r.left);
        EXPECT_EQ(w.top, r.top);
        EXPECT_EQ(w.right, r.right);
        EXPECT_EQ(w.bottom, r.bottom);
        EXPECT_EQ(from_rect(w), r);
    }
    const PixelPoint points[] = {{0, 0}, {-5, 7}, {2559, -1}};
    for (const PixelPoint& p : points) {
        const POINT w = to_point(p);
        EXPECT_EQ(w.x, p.x);
        EXPECT_EQ(w.y, p.y);
        EXPECT_EQ(from_point(w), p);
    }
    const PixelSize sizes[] = {{0, 0}, {640, 400}, {1, 65535}};
    for (const PixelSize& s : sizes) {
        const SIZE w = to_size(s);
        EXPECT_EQ(w.cx, s.width);
        EXPECT_EQ(w.cy, s.height);
        EXPECT_EQ(from_size(w), s);
    }
}

}  // namespace
}  // namespace tavrin
