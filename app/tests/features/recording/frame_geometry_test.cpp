/*
 * Checks the whole-number arithmetic that turns a captured size and a requested frame rate into an
 * even output size, a scale and a frame duration, mostly at the limits where rounding or clamping
 * sets in.
 */
#include "features/recording/frame_geometry.hpp"

#include <gtest/gtest.h>

namespace tavrin::recording {
namespace {

TEST(FrameGeometry, EvenDown) {
    EXPECT_EQ(even_down(0), 0u);
    EXPECT_EQ(even_down(1), 0u);
    EXPECT_EQ(even_down(321), 320u);
    EXPECT_EQ(even_down(320), 320u);
    // The largest 32-bit value must lose its lowest bit, not wrap round to 0.
    EXPECT_EQ(even_down(0xFFFFFFFFu), 0xFFFFFFFEu);
}

TEST(FrameGeometry, OutputSizeAndScale) {
    struct Case {
        std::uint32_t w, h;
        bool half;
        OutputSize want;
    };
    // The last number is the scale. With 2x400 halved, the width would be 1 and round down to 0,
    // so it stays 2 at scale 1, while the height still drops to 200.
    const Case cases[] = {
        {1920, 1080, false, {1920, 1080, 1}},
        {1920, 1080, true, {960, 540, 2}},
        {5120, 1440, false, {2560, 720, 2}},   // wider than 4096: always halved
        {3840, 2160, false, {3840, 2160, 1}},
        {4096, 2304, false, {4096, 2304, 1}},
        {4098, 2304, false, {2048, 1152, 2}},  // 2049 rounded down to even
        {2000, 2306, false, {1000, 1152, 2}},  // higher than 2304
        {320, 200, true, {160, 100, 2}},
        {324, 202, true, {162, 100, 2}},       // 101 lines become 100
        {2, 2, true, {2, 2, 1}},               // can't be averaged: top-left part at full size
        {2, 400, true, {2, 200, 1}},
        {0, 0, false, {2, 2, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_size(c.w, c.h, c.half), c.want) << c.w << "x" << c.h << (c.half ? " half" : "");
    }
}

TEST(FrameGeometry, FrameRateAndDuration) {
    EXPECT_EQ(effective_fps(0), 1u);
    EXPECT_EQ(effective_fps(30), 30u);
    EXPECT_EQ(effective_fps(60), 60u);
    EXPECT_EQ(effective_fps(120), 60u);
    // A second is 10,000,000 units and the fraction is dropped: 10,000,000 / 60 gives 166,666.
    // Rate 0 counts as 1, so nothing divides by zero.
    EXPECT_EQ(frame_duration_units(30), 333'333);
    EXPECT_EQ(frame_duration_units(60), 166'666);
    EXPECT_EQ(frame_duration_units(0), 10'000'000);
}

}  // namespace
}  // namespace tavrin::recording
