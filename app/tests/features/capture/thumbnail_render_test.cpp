/*
 * Checks the parts of the thumbnail that need no window: its size, its drawn pixels, their
 * conversion for the screen, its place and its fade. The drawing tests make a synthetic Picture,
 * pass it to render_thumbnail at one or more scales and sample single pixels, at positions worked
 * out from the returned size. With a capture of one flat colour, a different colour at a sampled
 * point comes from the shadow, the button or the play sign. The remaining tests run tables of
 * fixed values.
 */
#include "features/capture/thumbnail_render.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tavrin {
namespace {

// Zero width or height gives a picture with no bytes, which the 0 x 0 case relies on.
Picture solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> colour) {
    Picture p{w, h, {}};
    p.rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) p.rgba.insert(p.rgba.end(), colour.begin(), colour.end());
    return p;
}

// Rows are packed without padding, so a pixel starts at byte (y * width + x) * 4. Nothing checks
// the bounds: x and y must lie inside the rendering.
std::array<std::uint8_t, 4> pixel(const RenderedThumbnail& t, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr std::array<std::uint8_t, 4> kCaptureColour{40, 120, 200, 255};

// 16:9 and large enough to be fitted to 240 x 135 at 100 % and 200 %, but cheap to resample.
Picture wide_capture() { return solid(480, 270, kCaptureColour); }

TEST(RenderThumbnail, SizesFollowTheFitRule) {
    struct Case {
        std::uint32_t w, h;
        float scale;
        std::int32_t width, height;
    };
    // The picture is fitted into 240 x 150 times the scale, then the margin is added on both
    // sides. For 960 x 540 at 1.5 the width limits: 360 x 202.5 rounds to 360 x 203, and twice 15
    // makes 390 x 233.
    const Case cases[] = {
        {1920, 1080, 1.0f, 260, 155},  // 240 x 135 with a 10 px margin
        {480, 270, 2.0f, 520, 310},
        {1080, 1920, 1.0f, 104, 170},  // 84 x 150: the height limits
        {40, 30, 1.0f, 60, 50},        // not enlarged at 100 %
        {40, 30, 2.0f, 120, 100},      // enlarged to the scale, no further
        {4, 4, 1.0f, 44, 44},          // at least 24 px a side
        {10000, 10, 1.0f, 260, 44},
        {0, 0, 1.0f, 44, 44},
        {960, 540, 1.5f, 390, 233},  // 360 x 203, margin 15
    };
    for (const Case& c : cases) {
        const PixelSize inner = thumbnail_picture_size(c.w, c.h, c.scale);
        const std::int32_t m = thumbnail_margin(c.scale);
        EXPECT_EQ(inner.width + 2 * m, c.width) << c.w << "x" << c.h << " @" << c.scale;
        EXPECT_EQ(inner.height + 2 * m, c.height) << c.w << "x" << c.h << " @" << c.scale;
    }
    // The rendering has that size (pictures of the same shape, cheap to resample).
    for (const Case& c : {Case{480, 270, 1.0f, 260, 155}, Case{40, 30, 2.0f, 120, 100}, Case{0, 0, 1.0f, 44, 44}}) {
        const RenderedThumbnail t = render_thumbnail(solid(c.w, c.h, kCaptureColour), false, c.scale);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width) * t.height * 4);
    }
}

TEST(RenderThumbnail, CornersAreClearAndTheCentreIsTheCapture) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        const RenderedThumbnail t = render_thumbnail(wide_capture(), false, scale);
        for (const auto& [x, y] : {std::pair{0, 0}, {t.width - 1, 0}, {0, t.height - 1}, {t.width - 1, t.height - 1}}) {
            EXPECT_LT(pixel(t, x, y)[3], 10) << x << "," << y << " @" << scale;
        }
        EXPECT_EQ(pixel(t, t.width / 2, t.height / 2), kCaptureColour) << scale;
        // The picture's rounded corner leaves its own corner pixel mostly to the shadow.
        const std::int32_t m = round_to_pixels(10 * scale);
        EXPECT_LT(pixel(t, m, m)[3], 200);
        // The shadow reaches below the picture, not above it.
        const auto below = pixel(t, t.width / 2, t.height - m + 1);
        // Both samples lie in the second row outside the picture: at 100 % row 146 below (155 - 10
        // + 1) and row 8 above. A shadow with no downward offset would give equal alphas and fail.
        const auto above = pixel(t, t.width / 2, m - 2);
        EXPECT_GT(below[3], above[3]) << scale;
        EXPECT_EQ(below[0], 0);
    }
}

TEST(RenderThumbnail, CloseButtonSitsInTheTopRightCorner) {
    for (const float scale : {1.0f, 2.0f}) {
        const RenderedThumbnail t = render_thumbnail(wide_capture(), false, scale);
        const PixelRect& r = t.close_rect;
        const std::int32_t m = round_to_pixels(10 * scale);
        EXPECT_GE(r.top, 6) << scale;
        EXPECT_LE(r.right, t.width - 6) << scale;
        EXPECT_GE(r.left, m) << scale;
        EXPECT_LT(r.right - r.left, t.width / 2);
        EXPECT_EQ(r.right - r.left, r.bottom - r.top);
        const auto centre = pixel(t, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(centre, (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << scale;
        // The disc is dark next to the cross.
        const std::int32_t cx = (r.left + r.right) / 2;
        const std::int32_t cy = (r.top + r.bottom) / 2;
        // Straight up from the centre, 8 px at 100 %: inside the 30 px button but off the strokes
        // of the cross.
        const auto beside = pixel(t, cx, cy - round_to_pixels(8 * scale));
        EXPECT_LT(beside[0], 80);
        EXPECT_EQ(beside[3], 255);
    }
    const RenderedThumbnail t = render_thumbnail(wide_capture(), false, 1.0f);
    // At 100 % the rendering is 260 px wide, so the button ends 12 px from the right edge and is
    // 30 px square.
    EXPECT_EQ(t.close_rect, (PixelRect{218, 12, 248, 42}));
}

TEST(RenderThumbnail, VideoHasAPlaySignLeftOfTheCentre) {
    const Picture picture = wide_capture();
    const RenderedThumbnail video = render_thumbnail(picture, true, 1.0f);
    const RenderedThumbnail still = render_thumbnail(picture, false, 1.0f);
    const std::int32_t cx = video.width / 2;
    const std::int32_t cy = video.height / 2;
    EXPECT_EQ(pixel(video, cx - 2, cy), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(video, cx - 6, cy), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(still, cx - 2, cy), kCaptureColour);
    // The dark disc around the triangle dims the picture.
    const auto disc = pixel(video, cx, cy - 18);
    // Blue is 200 in the capture, so the limit is 102: the disc has to take away about half of it.
    EXPECT_LT(disc[2], kCaptureColour[2] / 2 + 2);
    // The apex lies 6 px right of the centre: beyond it the disc only.
    EXPECT_NE(pixel(video, cx + 8, cy), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // At 200 % the sign doubles: white 13 px left of the centre too.
    const RenderedThumbnail big = render_thumbnail(picture, true, 2.0f);
    EXPECT_EQ(pixel(big, big.width / 2 - 13, big.height / 2), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(RenderThumbnail, TransparentCapturePixelsShowOverWhite) {
    // Black with alpha 0 tells the mistakes apart: ignoring alpha would give black, and leaving
    // out the white would give a clear pixel.
    const RenderedThumbnail t = render_thumbnail(solid(300, 200, {0, 0, 0, 0}), false, 1.0f);
    EXPECT_EQ(pixel(t, t.width / 2, t.height / 2), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(RenderThumbnail, PictureIsAreaAveraged) {
    // Alternate black and white columns average to grey.
    Picture stripes{480, 300, {}};
    for (std::uint32_t y = 0; y < 300; ++y) {
        for (std::uint32_t x = 0; x < 480; ++x) {
            const std::uint8_t v = (x % 2 == 0) ? 0 : 255;
            stripes.rgba.insert(stripes.rgba.end(), {v, v, v, 255});
        }
    }
    // 480 x 300 is exactly twice 240 x 150, so each output pixel covers one black and one white
    // column, about 128. Taking the nearest column would give 0 or 255.
    const RenderedThumbnail t = render_thumbnail(stripes, false, 1.0f);
    const auto mid = pixel(t, t.width / 2 - 20, t.height / 2);
    EXPECT_NEAR(mid[0], 128, 2);
}

// Each colour is multiplied by alpha / 255, and red and blue change places, the form layered
// windows take for per-pixel alpha. With alpha 128, 200 becomes 100 and 50 becomes 25; alpha 0
// clears the colour.
TEST(ThumbnailPixels, PremultipliedBgra) {
    const std::vector<std::uint8_t> rgba{200, 100, 50, 255, 200, 100, 50, 128, 255, 255, 255, 0, 1, 2, 3, 1};
    const std::vector<std::uint8_t> bgra = premultiplied_bgra(rgba);
    const std::vector<std::uint8_t> expected{50, 100, 200, 255, 25, 50, 100, 128, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(bgra, expected);
}

TEST(ThumbnailPlacement, BottomRightOfTheWorkArea) {
    struct Case {
        PixelRect work;
        std::int32_t w, h;
        float scale;
        PixelPoint at;
    };
    // The inset is 4 px times the scale, from the right and bottom of the work area. In the first
    // row 1920 - 4 - 260 = 1656 and 1040 - 4 - 155 = 881; left of the primary, 0 - 4 - 260 = -264.
    const Case cases[] = {
        {{0, 0, 1920, 1040}, 260, 155, 1.0f, {1656, 881}},
        {{0, 0, 1920, 1040}, 520, 310, 2.0f, {1392, 722}},
        {{-1280, 0, 0, 984}, 260, 155, 1.0f, {-264, 825}},  // a monitor left of the primary
        {{1920, -200, 3840, 880}, 390, 233, 1.5f, {3444, 641}},  // inset 6
    };
    for (const Case& c : cases) EXPECT_EQ(thumbnail_position(c.work, c.w, c.h, c.scale), c.at) << c.w;
}

TEST(ThumbnailFade, OpaqueUntilTheDeadlineThenGoneWithinTheFade) {
    struct Case {
        double past;
        int alpha;
    };
    // The fade is linear over 0.35 s and drops the fraction: at 0.04 s, 255 * (1 - 0.04 / 0.35) =
    // 225.86 gives 225. Times outside the fade are held at 255 or 0.
    const Case cases[] = {{-5.0, 255}, {0.0, 255}, {0.04, 225}, {0.175, 127}, {0.34, 7}, {0.35, 0}, {3.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(thumbnail_fade_alpha(c.past), c.alpha) << c.past;
}

}  // namespace
}  // namespace tavrin
