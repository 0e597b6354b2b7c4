#include "features/recording/nv12.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace tavrin::recording {
namespace {

struct Colour {
    std::uint8_t r, g, b;
};

// A w × h BGRA picture (alpha set to 0, as BitBlt leaves it: it must not matter).
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h, Colour (*at)(std::uint32_t, std::uint32_t)) {
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const Colour c = at(x, y);
            std::uint8_t* p = &out[(std::size_t{y} * w + x) * 4];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 0;
        }
    }
    return out;
}

struct Yuv {
    int y, u, v;
};

// One flat colour through the converter at the given output height: the first Y and chroma pair.
Yuv convert_flat(Colour c, std::uint32_t height) {
    static Colour flat;
    flat = c;
    const std::uint32_t w = 2;
    auto src = picture(w, height, [](std::uint32_t, std::uint32_t) { return flat; });
    std::vector<std::uint8_t> dst(nv12_size(w, height), 0xEE);
    bgra_to_nv12(src.data(), w * 4, 1, w, height, dst.data());
    return {dst[0], dst[std::size_t{w} * height], dst[std::size_t{w} * height + 1]};
}

struct FlatCase {
    const char* name;
    Colour colour;
    Yuv bt601;
    Yuv bt709;
};

TEST(Nv12, FlatColoursInBothMatrices) {
    const FlatCase cases[] = {
        {"white", {255, 255, 255}, {235, 128, 128}, {235, 128, 128}},
        {"black", {0, 0, 0}, {16, 128, 128}, {16, 128, 128}},
        {"mid grey", {128, 128, 128}, {126, 128, 128}, {126, 128, 128}},
        {"red", {255, 0, 0}, {82, 90, 240}, {63, 102, 240}},
        {"green", {0, 255, 0}, {144, 54, 34}, {172, 42, 26}},
        {"blue", {0, 0, 255}, {41, 240, 110}, {32, 240, 118}},
    };
    for (const auto& c : cases) {
        for (std::uint32_t height : {2u, 718u, 720u, 1080u}) {
            const Yuv want = height < 720 ? c.bt601 : c.bt709;
            const Yuv got = convert_flat(c.colour, height);
            EXPECT_EQ(got.y, want.y) << c.name << " at " << height << " lines";
            EXPECT_EQ(got.u, want.u) << c.name << " at " << height << " lines";
            EXPECT_EQ(got.v, want.v) << c.name << " at " << height << " lines";
        }
    }
}

TEST(Nv12, MatrixChangesAt720Lines) {
    EXPECT_EQ(colour_matrix_for_height(718), ColourMatrix::Bt601);
    EXPECT_EQ(colour_matrix_for_height(719), ColourMatrix::Bt601);
    EXPECT_EQ(colour_matrix_for_height(720), ColourMatrix::Bt709);
    EXPECT_EQ(yuv_matrix_attribute(718), 2u);
    EXPECT_EQ(yuv_matrix_attribute(720), 1u);
    EXPECT_EQ(yuv_matrix_attribute(2160), 1u);
}

TEST(Nv12, WhiteAndRedColumnsKeepTheirBlocks) {
    // white, white, red, red in both rows
    auto src = picture(4, 2, [](std::uint32_t x, std::uint32_t) {
        return x < 2 ? Colour{255, 255, 255} : Colour{255, 0, 0};
    });
    std::vector<std::uint8_t> dst(nv12_size(4, 2));
    bgra_to_nv12(src.data(), 16, 1, 4, 2, dst.data());
    const std::vector<std::uint8_t> want{235, 235, 82, 82, 235, 235, 82, 82, 128, 128, 90, 240};
    EXPECT_EQ(dst, want);
}

TEST(Nv12, HalfSizeCheckerboardAveragesToGrey) {
    auto src = picture(4, 4, [](std::uint32_t x, std::uint32_t y) {
        return (x + y) % 2 == 0 ? Colour{0, 0, 0} : Colour{255, 255, 255};
    });
    std::vector<std::uint8_t> dst(nv12_size(2, 2));
    bgra_to_nv12(src.data(), 16, 2, 2, 2, dst.data());
    const std::vector<std::uint8_t> want{126, 126, 126, 126, 128, 128};
    EXPECT_EQ(dst, want);
}

TEST(Nv12, HalfSizeKeepsColumnsApart) {
    auto src = picture(4, 4, [](std::uint32_t x, std::uint32_t) {
        return x < 2 ? Colour{0, 0, 0} : Colour{255, 255, 255};
    });
    std::vector<std::uint8_t> dst(nv12_size(2, 2));
    bgra_to_nv12(src.data(), 16, 2, 2, 2, dst.data());
    const std::vector<std::uint8_t> want{16, 235, 16, 235, 128, 128};
    EXPECT_EQ(dst, want);
}

TEST(Nv12, HalfSizeChromaIsAnAverageOfAverages) {
    // Blue 2 in the top two 2 × 2 blocks' corners, 6 in the bottom two: the output pixels are blue
    // 1, 1, 2, 2 and their chroma blue 2; one rounded average of all 16 values would give 1.
    auto src = picture(4, 4, [](std::uint32_t x, std::uint32_t y) {
        const bool corner = x % 2 == 0 && y % 2 == 0;
        return Colour{0, 0, static_cast<std::uint8_t>(corner ? (y < 2 ? 2 : 6) : 0)};
    });
    std::vector<std::uint8_t> dst(nv12_size(2, 2));
    bgra_to_nv12(src.data(), 16, 2, 2, 2, dst.data());
    // blue 2: U = (112 × 2 + 128) >> 8 = 1 → 129; blue 1 would give 128.
    EXPECT_EQ(dst[4], 129);
}

TEST(Nv12, StrideSkipsRowPadding) {
    // 2 × 2 red pixels in rows of 3 pixels; the padding pixel is white and must not leak in.
    std::vector<std::uint8_t> src(2 * 12, 255);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = &src[row * 12 + x * 4];
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
        }
    }
    std::vector<std::uint8_t> dst(nv12_size(2, 2));
    bgra_to_nv12(src.data(), 12, 1, 2, 2, dst.data());
    const std::vector<std::uint8_t> want{82, 82, 82, 82, 90, 240};
    EXPECT_EQ(dst, want);
}

TEST(Nv12, EveryValueInLimitedRange) {
    // A picture with every extreme and many mixes: Y 16..235, U and V 16..240.
    auto src = picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
        return Colour{static_cast<std::uint8_t>(x * 4 + 3 * (y % 2)), static_cast<std::uint8_t>(255 - y * 4),
                      static_cast<std::uint8_t>((x * y) % 256)};
    });
    for (std::uint32_t scale : {1u, 2u}) {
        const std::uint32_t w = 64 / scale, h = 64 / scale;
        std::vector<std::uint8_t> dst(nv12_size(w, h));
        bgra_to_nv12(src.data(), 64 * 4, scale, w, h, dst.data());
        for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
            ASSERT_GE(dst[i], 16) << i;
            ASSERT_LE(dst[i], 235) << i;
        }
        for (std::size_t i = std::size_t{w} * h; i < dst.size(); ++i) {
            ASSERT_GE(dst[i], 16) << i;
            ASSERT_LE(dst[i], 240) << i;
        }
    }
}

// The conversion written out plainly, pixel by pixel, to hold the fast one to.
std::vector<std::uint8_t> reference_nv12(const std::vector<std::uint8_t>& src, std::size_t stride, std::uint32_t scale,
                                         std::uint32_t w, std::uint32_t h) {
    const bool bt601 = h < 720;
    const int k[9] = {bt601 ? 66 : 47, bt601 ? 129 : 157, bt601 ? 25 : 16, bt601 ? -38 : -26, bt601 ? -74 : -86, 112,
                      112, bt601 ? -94 : -102, bt601 ? -18 : -10};
    auto colour = [&](std::uint32_t x, std::uint32_t y, int c) {  // c: 0 red, 1 green, 2 blue
        auto at = [&](std::uint32_t sx, std::uint32_t sy) { return int{src[sy * stride + sx * 4 + (2 - c)]}; };
        if (scale == 1) return at(x, y);
        return (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >> 2;
    };
    std::vector<std::uint8_t> out(nv12_size(w, h));
    for (std::uint32_t y = 0; y < h; y += 2) {
        for (std::uint32_t x = 0; x < w; x += 2) {
            int sum[3] = {0, 0, 0};
            for (std::uint32_t dy = 0; dy < 2; ++dy) {
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    const int r = colour(x + dx, y + dy, 0), g = colour(x + dx, y + dy, 1), b = colour(x + dx, y + dy, 2);
                    out[(y + dy) * w + x + dx] = static_cast<std::uint8_t>(std::min((k[0] * r + k[1] * g + k[2] * b + 128) >> 8, 219) + 16);
                    sum[0] += r;
                    sum[1] += g;
                    sum[2] += b;
                }
            }
            const int r = (sum[0] + 2) >> 2, g = (sum[1] + 2) >> 2, b = (sum[2] + 2) >> 2;
            out[w * h + (y / 2) * w + x] = static_cast<std::uint8_t>(std::clamp((k[3] * r + k[4] * g + k[5] * b + 128) >> 8, -112, 112) + 128);
            out[w * h + (y / 2) * w + x + 1] = static_cast<std::uint8_t>(std::clamp((k[6] * r + k[7] * g + k[8] * b + 128) >> 8, -112, 112) + 128);
        }
    }
    return out;
}

TEST(Nv12, MatchesThePlainConversionOnNoise) {
    std::mt19937 random(14);
    struct Case {
        std::uint32_t w, h, scale, padding;
    };
    // Widths that leave a tail after whole groups of eight, padded rows, both matrices, both scales.
    const Case cases[] = {{38, 6, 1, 0}, {38, 6, 2, 12}, {64, 720, 1, 4}, {22, 720, 2, 0}, {2, 2, 1, 0}, {1920, 2, 1, 0}};
    for (const auto& c : cases) {
        const std::size_t stride = std::size_t{c.w} * c.scale * 4 + c.padding;
        std::vector<std::uint8_t> src(stride * c.h * c.scale);
        for (auto& b : src) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> dst(nv12_size(c.w, c.h));
        bgra_to_nv12(src.data(), stride, c.scale, c.w, c.h, dst.data());
        EXPECT_EQ(dst, reference_nv12(src, stride, c.scale, c.w, c.h)) << c.w << "x" << c.h << " scale " << c.scale;
    }
}

TEST(BitRate, ClampedBetweenTwoAndFortyMegabits) {
    struct Case {
        std::uint32_t w, h, fps, want;
    };
    const Case cases[] = {
        {640, 480, 30, 2'000'000},       // 1,382,400 raised
        {1920, 1080, 30, 9'331'200},
        {1920, 1080, 60, 18'662'400},
        {3840, 2160, 60, 40'000'000},    // 74,649,600 lowered
        {0, 0, 30, 2'000'000},
        {1280, 720, 1, 2'000'000},
        {1, 1, 13'333'334, 2'000'000},   // exactly 2,000,000.1 → cut to 2,000,000
        {4'000'000'000u, 4'000'000'000u, 60, 40'000'000},  // beyond u32 before clamping
        {1000, 1000, 15, 2'250'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(video_bit_rate(c.w, c.h, c.fps), c.want) << c.w << "x" << c.h << "@" << c.fps;
    }
}

}  // namespace
}  // namespace tavrin::recording
