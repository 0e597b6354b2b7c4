// The overlay's rules: the rectangle of a drag, texts, label boxes, repaint margins, the dimmed
// copy and the picture cut from the grab.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/capture/overlay.hpp"

namespace tavrin {
namespace {

std::optional<PixelRect> area(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return PixelRect{l, t, r, b};
}

bool same(const std::optional<PixelRect>& a, const std::optional<PixelRect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom);
}

TEST(OverlayRules, SelectionRectangle) {
    struct Case {
        PixelPoint anchor;
        PixelPoint point;
        std::optional<PixelRect> expected;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100}, std::nullopt},           // a click
        {{100, 100}, {103, 103}, std::nullopt},           // 3 pixels both ways is still a click
        {{100, 100}, {97, 97}, std::nullopt},
        {{100, 100}, {104, 100}, area(100, 100, 105, 101)},  // 4 pixels: 5 wide, both ends included
        {{100, 100}, {100, 96}, area(100, 96, 101, 101)},
        {{200, 200}, {479, 359}, area(200, 200, 480, 360)},
        {{479, 359}, {200, 200}, area(200, 200, 480, 360)},  // bottom-right to top-left: the same
        {{-50, -20}, {10, 30}, area(-50, -20, 11, 31)},       // a monitor left of the primary one
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same(selection_rect(c.anchor, c.point), c.expected))
            << c.anchor.x << "," << c.anchor.y << " -> " << c.point.x << "," << c.point.y;
    }
}

TEST(OverlayRules, Texts) {
    EXPECT_EQ(overlay_hint(SelectionMode::Screenshot),
              "Drag to take a screenshot  \u00B7  Click for the whole screen  \u00B7  Esc to cancel");
    EXPECT_EQ(overlay_hint(SelectionMode::Record),
              "Drag the area to record  \u00B7  Click for the whole screen  \u00B7  Esc to cancel");
    EXPECT_EQ(size_label_text(640, 400), "640 \u00D7 400");
    EXPECT_EQ(size_label_text(5, 1), "5 \u00D7 1");
}

// The overlay's and the thumbnail's scale (the rounding is base/geometry's, tested there).
TEST(OverlayRules, ScaleAndRounding) {
    EXPECT_EQ(capture_scale(0), 1.0f);
    EXPECT_EQ(capture_scale(72), 1.0f);
    EXPECT_EQ(capture_scale(96), 1.0f);
    EXPECT_EQ(capture_scale(144), 1.5f);
    EXPECT_EQ(capture_scale(192), 2.0f);
    // The float of the GUI's scale is the float quotient itself, at every DPI a monitor reports.
    for (std::uint32_t dpi = 96; dpi <= 960; ++dpi)
        EXPECT_EQ(capture_scale(dpi), static_cast<float>(dpi) / 96.0f) << dpi;
    EXPECT_EQ(label_font_height(1.0f), -13);
    EXPECT_EQ(label_font_height(2.0f), -26);  // 26 pixels high at 200 %
    EXPECT_EQ(label_font_height(1.25f), -16);
}

TEST(OverlayRules, LabelBox) {
    struct Case {
        float scale;
        bool right_aligned;
        LabelBox expected;
    };
    // A text of 80 x 16 at x = 500, y = 300.
    const Case cases[] = {
        {1.0f, true, {-13, 10, 5, 400, 300, 100, 26}},
        {1.0f, false, {-13, 10, 5, 450, 300, 100, 26}},
        {2.0f, true, {-26, 20, 10, 380, 300, 120, 36}},
        {1.25f, false, {-16, 13, 6, 447, 300, 106, 28}},  // 12.5 and 6.25 round to 13 and 6
    };
    for (const Case& c : cases) {
        const LabelBox b = label_box(80, 16, 500, 300, c.scale, c.right_aligned);
        EXPECT_EQ(b.font_height, c.expected.font_height) << c.scale;
        EXPECT_EQ(b.pad_x, c.expected.pad_x) << c.scale;
        EXPECT_EQ(b.pad_y, c.expected.pad_y) << c.scale;
        EXPECT_EQ(b.left, c.expected.left) << c.scale << " " << c.right_aligned;
        EXPECT_EQ(b.top, c.expected.top) << c.scale;
        EXPECT_EQ(b.width, c.expected.width) << c.scale;
        EXPECT_EQ(b.height, c.expected.height) << c.scale;
    }
}

TEST(OverlayRules, LabelAndHintPlaces) {
    const PixelPoint size_at = size_label_anchor(PixelRect{10, 20, 110, 220}, 1.5f);
    EXPECT_EQ(size_at.x, 110);
    EXPECT_EQ(size_at.y, 232);
    const PixelPoint hint_at = hint_anchor(PixelRect{-1920, 0, 0, 1080}, 2.0f);
    EXPECT_EQ(hint_at.x, -960);
    EXPECT_EQ(hint_at.y, 48);
}

TEST(OverlayRules, RepaintMargins) {
    struct Case {
        std::uint32_t dpi;
        std::int32_t m;
    };
    for (const Case c : {Case{96, 60}, Case{72, 60}, Case{120, 75}, Case{144, 90}, Case{192, 120}}) {
        const PixelRect r = repaint_area(PixelRect{100, 200, 300, 400}, c.dpi);
        EXPECT_TRUE(same(r, area(100 - c.m, 200 - c.m, 300 + 4 * c.m, 400 + 2 * c.m))) << c.dpi;
    }
    EXPECT_TRUE(same(frame_area(PixelRect{10, 10, 20, 30}), area(9, 9, 21, 31)));
}

TEST(OverlayRules, DimmedCopy) {
    const std::vector<std::uint8_t> from = {255, 128, 0, 0, 10, 3, 2, 77};
    std::vector<std::uint8_t> to(from.size(), 1);
    dim_pixels(from.data(), to.data(), 2);
    EXPECT_EQ(to, (std::vector<std::uint8_t>{99, 50, 0, 255, 3, 1, 0, 255}));
}

// A 4 x 3 grab at (-10, 5) whose pixel (i, j) is blue i, green j, red 100.
std::vector<std::uint8_t> grab_4x3() {
    std::vector<std::uint8_t> grab;
    for (std::uint8_t j = 0; j < 3; ++j) {
        for (std::uint8_t i = 0; i < 4; ++i) {
            grab.push_back(i);
            grab.push_back(j);
            grab.push_back(100);
            grab.push_back(0);
        }
    }
    return grab;
}

TEST(OverlayRules, PictureCutFromGrab) {
    const std::vector<std::uint8_t> grab = grab_4x3();
    // Inside: columns 1..2, rows 1..2, turned into opaque RGBA.
    const Picture inside = cut_from_grab(grab.data(), 4, 3, -10, 5, PixelRect{-9, 6, -7, 8});
    EXPECT_EQ(inside.width, 2u);
    EXPECT_EQ(inside.height, 2u);
    EXPECT_EQ(inside.rgba, (std::vector<unsigned char>{100, 1, 1, 255, 100, 1, 2, 255,  //
                                                       100, 2, 1, 255, 100, 2, 2, 255}));
    // Beyond the screen: cut to the grab.
    const Picture beyond = cut_from_grab(grab.data(), 4, 3, -10, 5, PixelRect{-8, 0, 100, 100});
    EXPECT_EQ(beyond.width, 2u);
    EXPECT_EQ(beyond.height, 3u);
    EXPECT_EQ(beyond.rgba[0], 100);
    EXPECT_EQ(beyond.rgba[2], 2);
    // Wholly outside: never less than one pixel, the nearest edge pixel.
    const Picture outside = cut_from_grab(grab.data(), 4, 3, -10, 5, PixelRect{50, 50, 60, 60});
    EXPECT_EQ(outside.width, 1u);
    EXPECT_EQ(outside.height, 1u);
    EXPECT_EQ(outside.rgba, (std::vector<unsigned char>{100, 2, 3, 255}));
}

}  // namespace
}  // namespace tavrin
