/*
 * Checks the Lanczos3 scaling of RGBA pixels: first the kernel by itself, then the scaler on
 * inputs whose result is known beforehand, and against reference_pixel, a slow evaluation in
 * double precision. Colour has to be weighted by alpha while filtering and divided by it
 * afterwards, which the tests with clear and half-transparent pixels pin down. The random inputs
 * use fixed seeds, so a failure repeats.
 */
#include "platform/icon_art/lanczos.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
    std::vector<std::uint8_t> px;
    for (std::uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), c.begin(), c.end());
    return px;
}

TEST(Lanczos3, Kernel) {
    EXPECT_FLOAT_EQ(lanczos3(0.0f), 1.0f);
    // The zeros at 1 and 2 are only near, since the sine of a rounded pi isn't exactly 0. From 3
    // outward the kernel is cut off, so there it must be exactly 0.
    EXPECT_NEAR(lanczos3(1.0f), 0.0f, 1e-6);
    EXPECT_NEAR(lanczos3(2.0f), 0.0f, 1e-6);
    EXPECT_EQ(lanczos3(3.0f), 0.0f);
    EXPECT_EQ(lanczos3(-3.5f), 0.0f);
    const double pi = std::numbers::pi;
    // The product of two sinc values, about 0.637 * 0.955 = 0.608.
    const double half = (std::sin(pi * 0.5) / (pi * 0.5)) * (std::sin(pi / 6) / (pi / 6));
    EXPECT_NEAR(lanczos3(0.5f), half, 1e-5);
    EXPECT_NEAR(lanczos3(-0.5f), half, 1e-5);
    EXPECT_LT(lanczos3(1.5f), 0.0f);  // the negative lobe
}

TEST(ScaleLanczos3, SolidColourStaysSolid) {
    const std::array<std::uint8_t, 4> colour = {10, 200, 30, 255};
    for (auto [from, to] : {std::pair{20u, 17u}, std::pair{256u, 300u}, std::pair{128u, 100u}, std::pair{5u, 1u}}) {
        SCOPED_TRACE(::testing::Message() << from << " -> " << to);
        // This holds only if the weights of each output pixel add up to 1, also at the borders,
        // where part of the kernel falls outside the picture.
        EXPECT_EQ(scale_rgba_lanczos3(solid(from, from, colour), from, from, to, to), solid(to, to, colour));
    }
    // A half-transparent colour keeps both its colour and its alpha.
    const std::array<std::uint8_t, 4> glass = {90, 60, 250, 128};
    EXPECT_EQ(scale_rgba_lanczos3(solid(40, 40, glass), 40, 40, 33, 33), solid(33, 33, glass));
}

TEST(ScaleLanczos3, SameSizeIsTheIdentity) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> px(9 * 9 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        for (int k = 0; k < 3; ++k) px[i + k] = static_cast<std::uint8_t>(rng());
        // Alpha stays at 255 because colour under a lower alpha need not survive the weighting and
        // the division back exactly.
        px[i + 3] = 255;
    }
    EXPECT_EQ(scale_rgba_lanczos3(px, 9, 9, 9, 9), px);
}

TEST(ScaleLanczos3, ColourIsWeightedByAlpha) {
    // Opaque red beside transparent green: halving gives red at half alpha, not a red-green mix.
    const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 0};
    // Both source pixels lie equally far from the output's centre and weigh 0.5 each. Alpha
    // becomes 255 * 0.5 = 127.5, while red is 0.5 / 0.5 = 1, which is 255 again.
    const auto out = scale_rgba_lanczos3(px, 2, 1, 1, 1);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_NEAR(out[3], 128, 1);
}

TEST(ScaleLanczos3, TransparentAreasBecomeTransparentBlack) {
    // The left 24 columns are transparent (with colour garbage), the right 24 opaque white.
    std::vector<std::uint8_t> px;
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 48; ++x) {
            if (x < 24) {
                px.insert(px.end(), {200, 100, 50, 0});
            } else {
                px.insert(px.end(), {255, 255, 255, 255});
            }
        }
    }
    // Going to 20, the kernel is widened by 48 / 20 = 2.4 and reaches 7.2 source pixels from its
    // centre at 1.2. Going to 60 it keeps its reach of 3. Column 24 is out of reach both times.
    for (std::uint32_t to : {20u, 60u}) {
        const auto out = scale_rgba_lanczos3(px, 48, 48, to, to);
        // Output column 0's filter reaches at most a few source columns: all transparent there.
        for (std::uint32_t y = 0; y < to; ++y) {
            const std::uint8_t* p = &out[(y * to) * 4];
            EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        }
        // Far right: opaque white.
        const std::uint8_t* q = &out[(to / 2 * to + to - 1) * 4];
        EXPECT_EQ((std::array<std::uint8_t, 4>{q[0], q[1], q[2], q[3]}), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    }
}

// A direct two-dimensional evaluation of the same filter in double precision.
std::array<double, 4> reference_pixel(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh, int ox,
                                      int oy) {
    // Works out one axis: the weight of each source pixel for output pixel o. The filter is
    // separable, so a pixel's full weight is its x weight times its y weight.
    auto weights = [](int src_n, int dst_n, int o) {
        const double ratio = static_cast<double>(src_n) / dst_n;
        // When shrinking, the kernel widens by the ratio so that no source pixel is passed over;
        // when enlarging it keeps its width. 13 to 5 gives 2.6, 13 to 20 gives 1.
        const double stretch = std::max(ratio, 1.0);
        // Pixel centres lie at halves: output 0 of 5 from 13 sits at 0.5 * 2.6 = 1.3 in the
        // source.
        const double centre = (o + 0.5) * ratio;
        std::vector<double> w(static_cast<std::size_t>(src_n), 0.0);
        double sum = 0;
        for (int i = 0; i < src_n; ++i) {
            const double x = (i + 0.5 - centre) / stretch;
            double k = 0;
            // The formula below would divide 0 by 0 here; its limit is 1.
            if (x == 0) {
                k = 1;
            } else if (std::abs(x) < 3) {
                const double pi = std::numbers::pi;
                k = std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
            }
            w[static_cast<std::size_t>(i)] = k;
            sum += k;
        }
        // Near a border part of the kernel is missing, and dividing by the sum restores a total of
        // 1.
        for (double& v : w) v /= sum;
        return w;
    };
    const auto wx = weights(sw, dw, ox);
    const auto wy = weights(sh, dh, oy);
    std::array<double, 4> acc = {0, 0, 0, 0};
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            const std::uint8_t* p = &src[static_cast<std::size_t>(y * sw + x) * 4];
            const double a = p[3] / 255.0;
            const double w = wx[static_cast<std::size_t>(x)] * wy[static_cast<std::size_t>(y)];
            for (int k = 0; k < 3; ++k) acc[k] += w * p[k] / 255.0 * a;
            acc[3] += w * a;
        }
    }
    // The kernel's negative lobes can push the sum below 0 or above 1. An alpha of 0 returns
    // early, as the colour is divided by it next.
    const double a = std::clamp(acc[3], 0.0, 1.0);
    std::array<double, 4> out = {0, 0, 0, 0};
    if (a == 0) return out;
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(acc[k] / a * 255, 0.0, 255.0);
    out[3] = a * 255;
    return out;
}

TEST(ScaleLanczos3, MatchesADirectEvaluation) {
    std::mt19937 rng(11);
    const int sw = 13, sh = 11;
    std::vector<std::uint8_t> src(static_cast<std::size_t>(sw * sh) * 4);
    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
    // Maps alpha into 128 to 255, so 5 becomes 133 and 200 stays 200. A small alpha would magnify
    // rounding differences when the colour is divided by it.
    for (std::size_t i = 3; i < src.size(); i += 4) src[i] = static_cast<std::uint8_t>(128 + src[i] % 128);
    // Shrinks both sides, enlarges both, then keeps the width while shrinking the height.
    for (auto [dw, dh] : {std::pair{5, 7}, std::pair{20, 17}, std::pair{13, 4}}) {
        const auto out = scale_rgba_lanczos3(src, sw, sh, static_cast<std::uint32_t>(dw), static_cast<std::uint32_t>(dh));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(dw * dh) * 4);
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x) {
                const auto want = reference_pixel(src, sw, sh, dw, dh, x, y);
                for (int k = 0; k < 4; ++k) {
                    // The scaler returns whole bytes while the reference isn't rounded, so about
                    // one step of difference is allowed.
                    EXPECT_NEAR(out[static_cast<std::size_t>(y * dw + x) * 4 + k], want[k], 1.01)
                        << dw << "x" << dh << " at " << x << "," << y << " channel " << k;
                }
            }
        }
    }
}

TEST(ScaleLanczos3, DegenerateSizes) {
    EXPECT_TRUE(scale_rgba_lanczos3(solid(4, 4, {1, 2, 3, 4}), 4, 4, 0, 0).empty());
    // A source without pixels, or with 3 bytes where one pixel needs 4, gives zeros in the
    // requested size: 2 * 2 * 4 = 16 of them.
    EXPECT_EQ(scale_rgba_lanczos3({}, 0, 0, 2, 2), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(scale_rgba_lanczos3({1, 2, 3}, 1, 1, 1, 1), std::vector<std::uint8_t>(4, 0));
}

}  // namespace
}  // namespace tavrin
