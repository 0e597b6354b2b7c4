/*
 * Checks the table of icon PNGs, the choice of a picture for a requested size and the pixels made
 * for that size. The table is the base: its entries are decoded by index, and app_icon_rgba must
 * return those same pixels at the table's sizes. At other sizes only the buffer length and a few
 * telling pixels are checked.
 */
#include "platform/icon_art/app_icon.hpp"

#include <gtest/gtest.h>

#include "platform/icon_art/app_icon_pictures.hpp"

namespace tavrin {
namespace {

TEST(AppIconPictures, TenSizesThatDecodeToThemselves) {
    const auto pictures = app_icon_pictures();
    const std::uint32_t sizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    ASSERT_EQ(pictures.size(), std::size(sizes));
    std::size_t total = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(pictures[i].size, sizes[i]);
        total += pictures[i].png.size();
        // 8-bit RGBA, not interlaced, per the header.
        const auto& png = pictures[i].png;
        // The PNG signature takes 8 bytes and the IHDR chunk 25, so this must hold before the
        // fixed offsets below are read.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], 8);   // bit depth
        EXPECT_EQ(png[25], 6);   // colour type RGBA
        EXPECT_EQ(png[28], 0);   // no interlace
        auto decoded = decode_app_icon_picture(i);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->width, sizes[i]);
        EXPECT_EQ(decoded->height, sizes[i]);
        EXPECT_EQ(decoded->rgba.size(), std::size_t{sizes[i]} * sizes[i] * 4);
        // Rounded corners: the top-left pixel is clear, the centre opaque.
        EXPECT_EQ(decoded->rgba[3], 0);
        // Middle row, middle column, four bytes a pixel: for 16 this is (8 * 16 + 8) * 4 = 544,
        // with the alpha at 547.
        const std::size_t mid = (std::size_t{sizes[i]} / 2 * sizes[i] + sizes[i] / 2) * 4;
        EXPECT_EQ(decoded->rgba[mid + 3], 255);
    }
    EXPECT_LT(total, 48u * 1024);
    // Index 10 is one past the last of the ten pictures and must give an error, not a read outside
    // the table.
    EXPECT_FALSE(decode_app_icon_picture(10).ok());
    EXPECT_EQ(decode_app_icon_picture(10).error(), "app icon PNG: no such picture");
}

TEST(AppIconRgba, PictureChoice) {
    struct Row {
        std::uint32_t request;
        std::uint32_t picture;
    };
    // The smallest picture not below the request is chosen, so 17 gives 20. Above 256 there is
    // none, and the largest serves.
    const Row rows[] = {
        {0, 16},  {1, 16},   {16, 16},   {17, 20},   {20, 20},   {21, 24},  {24, 24},  {25, 32},
        {32, 32}, {33, 40},  {40, 40},   {41, 48},   {48, 48},   {49, 64},  {64, 64},  {65, 96},
        {96, 96}, {97, 128}, {128, 128}, {129, 256}, {256, 256}, {300, 256}, {4096, 256},
    };
    const auto pictures = app_icon_pictures();
    for (const Row& r : rows) {
        EXPECT_EQ(pictures[app_icon_picture_for(r.request)].size, r.picture) << r.request;
    }
}

TEST(AppIconRgba, ExactSizesAreTheDecodedPictures) {
    const auto pictures = app_icon_pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto decoded = decode_app_icon_picture(i);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(app_icon_rgba(pictures[i].size), decoded->rgba) << pictures[i].size;
    }
}

TEST(AppIconRgba, ScaledSizes) {
    EXPECT_TRUE(app_icon_rgba(0).empty());
    for (std::uint32_t size : {1u, 17u, 30u, 100u, 129u, 200u, 300u}) {
        SCOPED_TRACE(size);
        const auto px = app_icon_rgba(size);
        ASSERT_EQ(px.size(), std::size_t{size} * size * 4);
        // At size 1 the corner and the edge are the same pixel, which can't be both clear and
        // opaque.
        if (size < 8) continue;
        // A (nearly) clear corner, opaque near-black background just inside the left edge.
        EXPECT_LE(px[3], 8);
        // Middle row, one sixteenth in from the left: for 100 this is (50 * 100 + 6) * 4 = 20024.
        const std::size_t edge = (std::size_t{size} / 2 * size + size / 16) * 4;
        EXPECT_GE(px[edge + 3], 250);
        EXPECT_LT(px[edge], 60);
    }
}

}  // namespace
}  // namespace tavrin
