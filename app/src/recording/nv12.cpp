/*
 * Turns BGRA pictures into NV12 and works out the colour matrix, buffer size and bit rate that go
 * with them. bgra_to_nv12 picks one of four template instances by matrix and scale; convert then
 * takes two output rows at a time, writing their Y and one shared row of U and V pairs. The output
 * width and height must be even, and `dst` must hold nv12_size bytes.
 */
#include "recording/nv12.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin::recording {

namespace {

// Weights in 256ths. Each chroma row adds up to 0 (-38 - 74 + 112), so a grey pixel gives exactly
// 128 for U and V; a change to one weight has to be balanced in its row.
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
    // The 128 rounds to nearest. White under either matrix is 220 × 255 + 128 = 56228, shifted to
    // 219 and stored as 235; black is stored as 16.
    const int y = (k.yr * c.r + k.yg * c.g + k.yb * c.b + 128) >> 8;
    return static_cast<std::uint8_t>(std::min(y, 219) + 16);
}

template <const Coefficients& k>
inline void chroma(Rgb c, std::uint8_t* uv) {
    // Pure blue gives 112 × 255 + 128 = 28688, shifted to 112, so U is 240. Pure yellow gives
    // -28432, which shifts down to -112, so U is 16.
    const int u = (k.ur * c.r + k.ug * c.g + k.ub * c.b + 128) >> 8;
    const int v = (k.vr * c.r + k.vg * c.g + k.vb * c.b + 128) >> 8;
    uv[0] = static_cast<std::uint8_t>(std::clamp(u, -112, 112) + 128);
    uv[1] = static_cast<std::uint8_t>(std::clamp(v, -112, 112) + 128);
}

// Bytes lie as B, G, R and a fourth that is ignored.
inline Rgb pixel(const std::uint8_t* p) { return {p[2], p[1], p[0]}; }

inline Rgb average(Rgb a, Rgb b, Rgb c, Rgb d) {
    // Adding 2 rounds halves up: 10, 10, 11 and 11 sum to 42, and 44 >> 2 is 11.
    return {(a.r + b.r + c.r + d.r + 2) >> 2, (a.g + b.g + c.g + d.g + 2) >> 2, (a.b + b.b + c.b + d.b + 2) >> 2};
}

// Scale 2: the output pixel is the rounded average of a 2 × 2 source block starting at `p`.
inline Rgb half_pixel(const std::uint8_t* p, std::size_t stride) {
    return average(pixel(p), pixel(p + 4), pixel(p + stride), pixel(p + stride + 4));
}

#if defined(__SSE2__)
// Y of four BGRA pixels as four 32-bit values, before the clamp: B·yb + G·yg in one lane and R·yr
// in the next from one multiply-add, then the pairs summed.
template <const Coefficients& k>
inline __m128i luma4(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_setr_epi16(static_cast<short>(k.yb), static_cast<short>(k.yg), static_cast<short>(k.yr), 0,
                                     static_cast<short>(k.yb), static_cast<short>(k.yg), static_cast<short>(k.yr), 0);
    // The low half holds pixels 0 and 1 and the high half 2 and 3, so the shuffles below give the
    // sums in pixel order.
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), c));
    const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), c));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    // The same rounding and shift as in luma, so a pixel gets the same Y in the bulk loop as in
    // the one-by-one rest.
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(128)), 8);
}
#endif

// Y of one row of full-size pixels: eight at a time where SSE2 is there, the rest one by one.
template <const Coefficients& k>
void luma_row(const std::uint8_t* src, std::uint32_t width, std::uint8_t* y) {
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi16(219);
    const __m128i offset = _mm_set1_epi16(16);
    // Each round reads exactly 32 source bytes and writes 8, so it stays inside the row; the loads
    // and the store need no alignment.
    for (; x + 8 <= width; x += 8) {
        const __m128i a = luma4<k>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)));
        const __m128i b = luma4<k>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x + 16)));
        // Clamped and offset while still 16 bits wide; the pack then narrows to bytes, and only
        // the low 8 are stored.
        const __m128i y16 = _mm_add_epi16(_mm_min_epi16(_mm_packs_epi32(a, b), top), offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(y16, y16));
    }
#endif
    // A width of 1922 leaves two pixels for this loop.
    for (; x < width; ++x) y[x] = luma<k>(pixel(src + 4 * x));
}

// Full size: the two rows' Y in bulk, then each block's chroma from its four pixels.
template <const Coefficients& k>
void convert_full_rows(const std::uint8_t* src0, std::size_t stride, std::uint32_t width, std::uint8_t* y0,
                       std::uint8_t* y1, std::uint8_t* uv) {
    const std::uint8_t* src1 = src0 + stride;
    luma_row<k>(src0, width, y0);
    luma_row<k>(src1, width, y1);
    // Two columns share one U and V pair of two bytes, so the offset in the chroma row equals x:
    // columns 6 and 7 use bytes 6 and 7.
    for (std::uint32_t x = 0; x < width; x += 2) {
        chroma<k>(average(pixel(src0 + 4 * x), pixel(src0 + 4 * x + 4), pixel(src1 + 4 * x), pixel(src1 + 4 * x + 4)),
                  uv + x);
    }
}

// One pair of output rows. Templated on matrix and scale so the inner loop has no branches.
template <const Coefficients& k, int scale>
void convert_rows(const std::uint8_t* src0, std::size_t stride, std::uint32_t width, std::uint8_t* y0,
                  std::uint8_t* y1, std::uint8_t* uv) {
    // At scale 2 an output row covers two source rows, so the second one starts two strides down.
    const std::uint8_t* src1 = src0 + stride * scale;
    for (std::uint32_t x = 0; x < width; x += 2) {
        Rgb a, b, c, d;
        if constexpr (scale == 1) {
            a = pixel(src0 + 4 * x);
            b = pixel(src0 + 4 * x + 4);
            c = pixel(src1 + 4 * x);
            d = pixel(src1 + 4 * x + 4);
        } else {
            // One output pixel is two source pixels, 8 bytes; the neighbour's block therefore
            // starts 8 bytes on.
            a = half_pixel(src0 + 8 * x, stride);
            b = half_pixel(src0 + 8 * x + 8, stride);
            c = half_pixel(src1 + 8 * x, stride);
            d = half_pixel(src1 + 8 * x + 8, stride);
        }
        y0[x] = luma<k>(a);
        y0[x + 1] = luma<k>(b);
        y1[x] = luma<k>(c);
        y1[x + 1] = luma<k>(d);
        // At scale 2 this averages four averages, so one chroma pair stands for a 4 × 4 source
        // block.
        chroma<k>(average(a, b, c, d), uv + x);
    }
}

template <const Coefficients& k, int scale>
void convert(const std::uint8_t* src, std::size_t stride, std::uint32_t width, std::uint32_t height,
             std::uint8_t* dst) {
    // The chroma plane follows the Y plane directly; widening to size_t first keeps the product
    // from wrapping at 32 bits.
    std::uint8_t* chroma_plane = dst + std::size_t{width} * height;
    for (std::uint32_t y = 0; y < height; y += 2) {
        if constexpr (scale == 1) {
            convert_full_rows<k>(src + stride * y, stride, width, dst + std::size_t{width} * y,
                                 dst + std::size_t{width} * (y + 1), chroma_plane + std::size_t{width} * (y / 2));
            continue;
        }
        convert_rows<k, scale>(src + stride * scale * y, stride, width, dst + std::size_t{width} * y,
                               dst + std::size_t{width} * (y + 1), chroma_plane + std::size_t{width} * (y / 2));
    }
}

}  // namespace

ColourMatrix colour_matrix_for_height(std::uint32_t out_height) {
    return out_height < 720 ? ColourMatrix::Bt601 : ColourMatrix::Bt709;
}

std::uint32_t yuv_matrix_attribute(std::uint32_t out_height) {
    // Derived from the same choice as the conversion, so the attribute can't drift from the matrix
    // used on the pixels.
    return colour_matrix_for_height(out_height) == ColourMatrix::Bt601 ? 2 : 1;
}

std::uint32_t video_bit_rate(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    // Computed as a double because the product can pass 32 bits. 1920 × 1080 at 30 gives about 9.3
    // million; 640 × 480 at 30 gives about 1.4 million and is raised to 2 million.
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

// One Y byte per pixel plus half as many chroma bytes: 1280 × 720 needs 1,382,400.
std::size_t nv12_size(std::uint32_t width, std::uint32_t height) {
    return std::size_t{width} * height * 3 / 2;
}

// The sizes are those of the output, so at scale 2 the source needs twice the columns and rows. A
// scale other than 2 is handled as 1.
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
