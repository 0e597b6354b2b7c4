/*
 * Checks decoding and encoding of PNG pictures at their limits: pixels survive a round trip,
 * unreadable input gives an error text instead of a picture, and the pixel cap is applied to the
 * size the header declares. The cap is tested both at its default and as an argument of
 * decode_png_rows. The encoder must also refuse a picture whose sides and pixel data disagree.
 */
#include <gtest/gtest.h>

#include "base/picture.hpp"
#include "support/crafted_png.hpp"
#include "support/history_items.hpp"

namespace tavrin {
namespace {

TEST(DecodePng, RoundTripKeepsPixels) {
    Picture p;
    p.width = 3;
    p.height = 2;
    // Alpha runs from 0 to 255 over non-zero colours, so a codec that multiplied colour by alpha
    // or cleared transparent pixels would fail.
    p.rgba = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255, 13, 14, 15, 1, 16, 17, 18, 2};
    auto png = encode_png(p);
    ASSERT_TRUE(png.ok());
    auto back = decode_png(*png);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    EXPECT_EQ(back->rgba, p.rgba);
}

TEST(DecodePng, RefusesWhatIsNotAReadablePng) {
    const std::string good = testing::make_png(4, 4);
    // In order: nothing at all, another format's signature, a PNG signature with no chunks, a file
    // cut in half, and the start of a JPEG.
    for (const std::string& bad : {std::string(), std::string("GIF89a"), std::string("\x89PNG\r\n\x1a\n"),
                                   good.substr(0, good.size() / 2), std::string("\xff\xd8\xff\xe0 jpeg")}) {
        auto picture = decode_png(bad);
        ASSERT_FALSE(picture.ok());
        EXPECT_FALSE(picture.error().empty());
    }
}

TEST(DecodePng, DeclaredSizeAboveTheCapIsRefusedBeforeDecoding) {
    // 10000 x 10000 fits the decoder's own limits and would take 400 MB of pixels.
    const std::string huge = testing::png_with_declared_size(testing::make_png(1, 1), 10000, 10000);
    auto picture = decode_png(huge);
    ASSERT_FALSE(picture.ok());
    EXPECT_EQ(picture.error(), "the picture is 10000 × 10000 pixels, more than the 67108864 pixels allowed");
    // Sides whose product overflows 32 bits are measured in 64 bits.
    auto wide = decode_png(testing::png_with_declared_size(testing::make_png(1, 1), 70000, 70000));
    ASSERT_FALSE(wide.ok());
}

TEST(DecodePng, ACallerMaySetALowerCap) {
    const std::string png = testing::make_png(40, 30);
    PictureScratch scratch;
    // 40 * 30 is 1200 pixels, so 1199 is one too few, while the 1200 below is just enough: the cap
    // itself is allowed. The same scratch serves again after the refusal.
    const auto refused = decode_png_rows(png, scratch, 1199);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the picture is 40 × 30 pixels, more than the 1199 pixels allowed");
    const auto taken = decode_png_rows(png, scratch, 1200);
    ASSERT_TRUE(taken.ok()) << taken.error();
    EXPECT_EQ(taken->width, 40u);
}

TEST(EncodePng, RefusesInconsistentPictures) {
    Picture p;
    p.width = 2;
    p.height = 2;
    // Four bytes are one pixel, but 2 x 2 pixels of RGBA need 16.
    p.rgba.assign(4, 0);
    EXPECT_FALSE(encode_png(p).ok());
    EXPECT_FALSE(encode_png(Picture{}).ok());
}

}  // namespace
}  // namespace tavrin
