// Thumbnails: their size, the box reduction before the resample, and their quality.
#include "base/thumbnail.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

TEST(ThumbnailSize, FitsWithin480KeepingAspect) {
    struct Case {
        std::uint32_t w, h, tw, th;
    };
    // The longer side becomes 480 unless the picture already fits, and the other side follows: 333
    // * 480 / 1000 = 159.84 gives 160. A side never reaches 0, so 2000 x 1 keeps a height of 1.
    // The widest case has a product with 480 that does not fit in 32 bits.
    const Case cases[] = {
        {480, 300, 480, 300}, {960, 480, 480, 240}, {2000, 1, 480, 1},   {1, 2000, 1, 480},
        {481, 481, 480, 480}, {1920, 1080, 480, 270}, {1000, 333, 480, 160}, {1, 1, 1, 1},
        {480, 480, 480, 480}, {4294967295u, 1, 480, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail_size(c.w, c.h), (PictureSize{c.tw, c.th})) << c.w << "x" << c.h;
}

TEST(MakeThumbnail, ScalesOrKeepsThePicture) {
    Picture p;
    p.width = 960;
    p.height = 480;
    p.rgba.assign(static_cast<std::size_t>(960) * 480 * 4, 200);
    const Picture t = make_thumbnail(p);
    EXPECT_EQ(t.width, 480u);
    EXPECT_EQ(t.height, 240u);
    ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(480) * 240 * 4);
    EXPECT_EQ(t.rgba[0], 200);  // a flat colour stays flat
    EXPECT_EQ(t.rgba[t.rgba.size() - 1], 200);

    Picture small;
    small.width = 2;
    small.height = 1;
    small.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    // Exact equality, with no tolerance: a picture that fits is neither enlarged nor filtered, so
    // even colours under an alpha of 4 or 8 keep their bytes.
    EXPECT_EQ(make_thumbnail(small).rgba, small.rgba);
}

TEST(ThumbnailPreShrink, LeavesAtLeastTwiceTheThumbnail) {
    struct Case {
        std::uint32_t w, h, k;
    };
    // The factor is the largest whole one that leaves both sides at least twice the thumbnail's,
    // and at least 1. 1920 / 2 = 960 is just enough for 480, while 1919 / 2 falls short and gives
    // 1. The tighter side decides: 4000 x 1 has width to spare, but its height cannot be halved.
    const Case cases[] = {{1920, 1080, 2}, {1919, 1080, 1}, {960, 540, 1},   {3840, 2160, 4}, {7680, 4320, 8},
                          {8192, 8192, 8}, {481, 481, 1},   {100, 100, 1},   {1, 2000, 1},    {4000, 1, 1}, {4800, 2000, 5}};
    for (const Case& c : cases) EXPECT_EQ(thumbnail_pre_shrink(c.w, c.h), c.k) << c.w << "x" << c.h;
}

// A checkerboard of two RGBA pixels, the finest detail a picture can hold, so a correct reduction
// has to come out as one even colour. The array references accept exactly four bytes, which is
// what memcpy takes.
Picture pattern(std::uint32_t w, std::uint32_t h, const unsigned char (&even)[4], const unsigned char (&odd)[4]) {
    Picture p{w, h, std::vector<unsigned char>(std::size_t{w} * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(&p.rgba[(std::size_t{y} * w + x) * 4], (x + y) % 2 == 0 ? even : odd, 4);
    return p;
}

TEST(MakeThumbnail, AveragesInLinearLightWeightedByAlpha) {
    struct Case {
        const char* what;
        unsigned char even[4], odd[4];
        int r, g, b, a;  // each thumbnail pixel, within 3
    };
    // In the second case alpha averages to (255 + 0) / 2, about 128, while the colour is weighted
    // by alpha, so red stays 255 instead of being mixed with the invisible green.
    const Case cases[] = {
        // Half black, half white is 50 % light: sRGB 188, not the 128 of averaging the bytes.
        {"black and white", {0, 0, 0, 255}, {255, 255, 255, 255}, 188, 188, 188, 255},
        // A colour under alpha 0 adds nothing.
        {"red and transparent green", {255, 0, 0, 255}, {0, 255, 0, 0}, 255, 0, 0, 128},
        {"flat", {200, 100, 50, 200}, {200, 100, 50, 200}, 200, 100, 50, 200},
    };
    for (const Case& c : cases) {
        // Reduced by 2, 3 and 2 before the resample.
        const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1920, 1080}, {3000, 600}, {2000, 2000}};
        // An even box holds both colours equally, but a box of 3 x 3 holds five pixels of one and
        // four of the other, so at 3000 x 600 the resample has to even out what the boxes leave.
        for (const auto& [w, h] : sizes) {
            const Picture t = make_thumbnail(pattern(w, h, c.even, c.odd));
            ASSERT_EQ((PictureSize{t.width, t.height}), thumbnail_size(w, h));
            // One expectation on the largest error replaces one for each of the 518,400 bytes of a
            // 480 x 270 thumbnail.
            int worst = 0;
            for (std::size_t i = 0; i < t.rgba.size(); i += 4) {
                const int want[4] = {c.r, c.g, c.b, c.a};
                for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(t.rgba[i + ch] - want[ch]));
            }
            EXPECT_LE(worst, 3) << c.what << " " << w << "x" << h;
        }
    }
}

TEST(ShrinkPicture, ToAnySizeAveragesAsAThumbnailDoes) {
    const unsigned char black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255}, flat[4] = {200, 100, 50, 255};
    struct Case {
        Picture picture;
        PictureSize size;
        int r, g, b;  // each pixel, within 3
    };
    // Without a box reduction first, and with one of 6 and of 20.
    const Case cases[] = {
        {pattern(100, 75, flat, flat), {36, 27}, 200, 100, 50},
        {pattern(480, 360, black, white), {36, 27}, 188, 188, 188},
        {pattern(1920, 1080, black, white), {72, 41}, 188, 188, 188},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh scratch, so its result cannot depend on the size handled
        // before it.
        PictureScratch scratch;
        const Picture t = shrink_picture(rows_of(c.picture), c.size, scratch);
        ASSERT_EQ((PictureSize{t.width, t.height}), c.size);
        ASSERT_EQ(t.rgba.size(), std::size_t{c.size.width} * c.size.height * 4);
        int worst = 0;
        for (std::size_t i = 0; i < t.rgba.size(); i += 4) {
            // All the patterns here are opaque, so alpha must stay near 255 whatever the size.
            const int want[4] = {c.r, c.g, c.b, 255};
            for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(t.rgba[i + ch] - want[ch]));
        }
        EXPECT_LE(worst, 3) << c.picture.width << "x" << c.picture.height << " to " << c.size.width << "x"
                            << c.size.height;
    }
    // At its own size it is copied.
    PictureScratch scratch;
    // Black next to white would turn grey under any averaging, so equal bytes show that no filter
    // ran.
    const Picture same = pattern(4, 3, black, white);
    EXPECT_EQ(shrink_picture(rows_of(same), PictureSize{4, 3}, scratch).rgba, same.rgba);
}

TEST(MakeThumbnail, StaysCloseToOneResampleOfTheWholePicture) {
    // Soft gradients with hard-edged boxes, as in a screenshot.
    Picture p{1920, 1080, std::vector<unsigned char>(std::size_t{1920} * 1080 * 4)};
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            unsigned char* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            // Cells of 60 x 45 pixels, every third one filled along each row and column: the cell
            // at x 120, y 45 has 2 + 1 = 3 and is a box.
            const bool box = (x / 60 + y / 45) % 3 == 0;
            // Scaled to end at exactly 255 in the last column, so the cast to a byte loses
            // nothing; the green channel does the same over the height.
            px[0] = static_cast<unsigned char>(box ? 30 : x * 255 / 1919);
            px[1] = static_cast<unsigned char>(box ? 220 : y * 255 / 1079);
            px[2] = static_cast<unsigned char>(box ? 40 : (x + y) % 256);
            // Outside the boxes alpha runs from 160 to 255, so the weighting by alpha is part of
            // the comparison too.
            px[3] = static_cast<unsigned char>(box ? 255 : 160 + x % 96);
        }
    }
    const Picture t = make_thumbnail(p);
    std::vector<unsigned char> reference(t.rgba.size());
    // The reference goes from full size to thumbnail in one sRGB resample. The zero strides mean
    // tightly packed rows, 4 is the channel count and 3 the index of alpha; the call returns 0 on
    // failure, and the reference would then be meaningless.
    ASSERT_NE(stbir_resize_uint8_srgb(p.rgba.data(), 1920, 1080, 0, reference.data(), static_cast<int>(t.width),
                                      static_cast<int>(t.height), 0, 4, 3, 0),
              0);
    double total = 0;
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const int d = std::abs(t.rgba[i] - reference[i]);
        total += d;
        worst = std::max(worst, d);
    }
    // The mean over all channels catches a slight shift of the whole picture, which the loose
    // limit on the single worst byte would let through.
    EXPECT_LT(total / static_cast<double>(reference.size()), 0.75);  // 0.33 when written
    EXPECT_LE(worst, 40);  // only right at hard edges, where the two filters' widths differ
}

}  // namespace
}  // namespace tavrin
