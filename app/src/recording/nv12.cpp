#include "recording/nv12.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin::recording {

namespace {

struct Coefficients {
    int yr, yg, yb;
    int ur, ug, ub;
    int vr, vg, vb;
};

constexpr Coefficients kBt601{66, 129, 25, -38, -74, 112, 112, -94, -18};
constexpr Coefficients kBt709{47, 157, 16, -26, -86, 112, 112, -102, -10};

struct Rgb {
    int r, g, b;
};

// `>> 8` on a negative int is an arithmetic shift since C++20, which the rounding relies on.
template <const Coefficients& k>
inline std::uint8_t luma(Rgb c) {
    const int y = (k.yr * c.r + k.yg * c.g + k.yb * c.b + 128) >> 8;
    return static_cast<std::uint8_t>(std::min(y, 219) + 16);
}

template <const Coefficients& k>
inline void chroma(Rgb c, std::uint8_t* uv) {
    const int u = (k.ur * c.r + k.ug * c.g + k.ub * c.b + 128) >> 8;
    const int v = (k.vr * c.r + k.vg * c.g + k.vb * c.b + 128) >> 8;
    uv[0] = static_cast<std::uint8_t>(std::clamp(u, -112, 112) + 128);
    uv[1] = static_cast<std::uint8_t>(std::clamp(v, -112, 112) + 128);
}

inline Rgb pixel(const std::uint8_t* p) { return {p[2], p[1], p[0]}; }

inline Rgb average(Rgb a, Rgb b, Rgb c, Rgb d) {
    return {(a.r + b.r + c.r + d.r + 2) >> 2, (a.g + b.g + c.g + d.g + 2) >> 2, (a.b + b.b + c.b + d.b + 2) >> 2};
}

// Scale 2: the output pixel is the rounded average of a 2 × 2 source block starting at `p`.
inline Rgb half_pixel(const std::uint8_t* p, std::size_t stride) {
    return average(pixel(p), pixel(p + 4), pixel(p + stride), pixel(p + stride + 4));
}

// One pair of output rows. Templated on matrix and scale so the inner loop has no branches.
template <const Coefficients& k, int scale>
void convert_rows(const std::uint8_t* src0, std::size_t stride, std::uint32_t width, std::uint8_t* y0,
                  std::uint8_t* y1, std::uint8_t* uv) {
    const std::uint8_t* src1 = src0 + stride * scale;
    for (std::uint32_t x = 0; x < width; x += 2) {
        Rgb a, b, c, d;
        if constexpr (scale == 1) {
            a = pixel(src0 + 4 * x);
            b = pixel(src0 + 4 * x + 4);
            c = pixel(src1 + 4 * x);
            d = pixel(src1 + 4 * x + 4);
        } else {
            a = half_pixel(src0 + 8 * x, stride);
            b = half_pixel(src0 + 8 * x + 8, stride);
            c = half_pixel(src1 + 8 * x, stride);
            d = half_pixel(src1 + 8 * x + 8, stride);
        }
        y0[x] = luma<k>(a);
        y0[x + 1] = luma<k>(b);
        y1[x] = luma<k>(c);
        y1[x + 1] = luma<k>(d);
        chroma<k>(average(a, b, c, d), uv + x);
    }
}

template <const Coefficients& k, int scale>
void convert(const std::uint8_t* src, std::size_t stride, std::uint32_t width, std::uint32_t height,
             std::uint8_t* dst) {
    std::uint8_t* chroma_plane = dst + std::size_t{width} * height;
    for (std::uint32_t y = 0; y < height; y += 2) {
        convert_rows<k, scale>(src + stride * scale * y, stride, width, dst + std::size_t{width} * y,
                               dst + std::size_t{width} * (y + 1), chroma_plane + std::size_t{width} * (y / 2));
    }
}

}  // namespace

ColourMatrix colour_matrix_for_height(std::uint32_t out_height) {
    return out_height < 720 ? ColourMatrix::Bt601 : ColourMatrix::Bt709;
}

std::uint32_t yuv_matrix_attribute(std::uint32_t out_height) {
    return colour_matrix_for_height(out_height) == ColourMatrix::Bt601 ? 2 : 1;
}

std::uint32_t video_bit_rate(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    const double wanted = static_cast<double>(width) * height * fps * 0.15;
    // Cut to u32 first (toward zero, saturating), then clamp.
    std::uint32_t rate = 0;
    if (wanted >= 4294967295.0) {
        rate = 4294967295u;
    } else if (wanted > 0) {
        rate = static_cast<std::uint32_t>(std::trunc(wanted));
    }
    return std::clamp<std::uint32_t>(rate, 2'000'000, 40'000'000);
}

std::size_t nv12_size(std::uint32_t width, std::uint32_t height) {
    return std::size_t{width} * height * 3 / 2;
}

void bgra_to_nv12(const std::uint8_t* src, std::size_t stride, std::uint32_t scale, std::uint32_t out_width,
                  std::uint32_t out_height, std::uint8_t* dst) {
    const bool bt601 = colour_matrix_for_height(out_height) == ColourMatrix::Bt601;
    if (scale == 2) {
        bt601 ? convert<kBt601, 2>(src, stride, out_width, out_height, dst)
              : convert<kBt709, 2>(src, stride, out_width, out_height, dst);
    } else {
        bt601 ? convert<kBt601, 1>(src, stride, out_width, out_height, dst)
              : convert<kBt709, 1>(src, stride, out_width, out_height, dst);
    }
}

}  // namespace tavrin::recording
