#include "features/recording/nv12.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Y of four BGRA pixels as four 32-bit values, before the clamp: B·yb + G·yg in one lane and R·yr
// in the next from one multiply-add, then the pairs summed.
template <const Coefficients& k>
inline __m128i luma4(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_setr_epi16(static_cast<short>(k.yb), static_cast<short>(k.yg), static_cast<short>(k.yr), 0,
                                     static_cast<short>(k.yb), static_cast<short>(k.yg), static_cast<short>(k.yr), 0);
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), c));
    const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), c));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(128)), 8);
}

// Two 2 × 2 blocks' rounded channel averages, 16-bit B, G, R, A each: from four pixels of each row.
inline __m128i block_averages(const std::uint8_t* row0, const std::uint8_t* row1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1));
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)),
                                            _mm_add_epi16(right, _mm_srli_si128(right, 8)));
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

// One chroma component of four blocks (two per argument) as 32-bit values, before the clamp.
inline __m128i component4(__m128i blocks01, __m128i blocks23, __m128i c) {
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(blocks01, c));
    const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(blocks23, c));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(128)), 8);
}
#endif

// The interleaved U and V of one pair of full-size rows: four blocks at a time where SSE2 is there.
template <const Coefficients& k>
void chroma_row(const std::uint8_t* src0, const std::uint8_t* src1, std::uint32_t width, std::uint8_t* uv) {
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i cu = _mm_setr_epi16(static_cast<short>(k.ub), static_cast<short>(k.ug), static_cast<short>(k.ur), 0,
                                      static_cast<short>(k.ub), static_cast<short>(k.ug), static_cast<short>(k.ur), 0);
    const __m128i cv = _mm_setr_epi16(static_cast<short>(k.vb), static_cast<short>(k.vg), static_cast<short>(k.vr), 0,
                                      static_cast<short>(k.vb), static_cast<short>(k.vg), static_cast<short>(k.vr), 0);
    const __m128i low = _mm_set1_epi16(-112);
    const __m128i high = _mm_set1_epi16(112);
    const __m128i offset = _mm_set1_epi16(128);
    for (; x + 8 <= width; x += 8) {
        const __m128i b01 = block_averages(src0 + 4 * x, src1 + 4 * x);
        const __m128i b23 = block_averages(src0 + 4 * x + 16, src1 + 4 * x + 16);
        // u0..u3 then v0..v3, clamped, then interleaved as u0 v0 u1 v1 …
        __m128i uv16 = _mm_packs_epi32(component4(b01, b23, cu), component4(b01, b23, cv));
        uv16 = _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(uv16, low), high), offset);
        uv16 = _mm_unpacklo_epi16(uv16, _mm_srli_si128(uv16, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(uv + x), _mm_packus_epi16(uv16, uv16));
    }
#endif
    for (; x < width; x += 2) {
        chroma<k>(average(pixel(src0 + 4 * x), pixel(src0 + 4 * x + 4), pixel(src1 + 4 * x), pixel(src1 + 4 * x + 4)),
                  uv + x);
    }
}

// Y of one row of full-size pixels: eight at a time where SSE2 is there, the rest one by one.
template <const Coefficients& k>
void luma_row(const std::uint8_t* src, std::uint32_t width, std::uint8_t* y) {
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi16(219);
    const __m128i offset = _mm_set1_epi16(16);
    for (; x + 8 <= width; x += 8) {
        const __m128i a = luma4<k>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)));
        const __m128i b = luma4<k>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x + 16)));
        const __m128i y16 = _mm_add_epi16(_mm_min_epi16(_mm_packs_epi32(a, b), top), offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(y16, y16));
    }
#endif
    for (; x < width; ++x) y[x] = luma<k>(pixel(src + 4 * x));
}

// Full size: the two rows' Y in bulk, then each block's chroma from its four pixels.
template <const Coefficients& k>
void convert_full_rows(const std::uint8_t* src0, std::size_t stride, std::uint32_t width, std::uint8_t* y0,
                       std::uint8_t* y1, std::uint8_t* uv) {
    const std::uint8_t* src1 = src0 + stride;
    luma_row<k>(src0, width, y0);
    luma_row<k>(src1, width, y1);
    chroma_row<k>(src0, src1, width, uv);
}

// Half size: one output row of BGRA pixels, each the rounded average of a 2 × 2 source block.
void half_row(const std::uint8_t* src0, std::size_t stride, std::uint32_t width, std::uint8_t* out) {
    const std::uint8_t* src1 = src0 + stride;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
        const __m128i p01 = block_averages(src0 + 8 * x, src1 + 8 * x);
        const __m128i p23 = block_averages(src0 + 8 * x + 16, src1 + 8 * x + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(p01, p23));
    }
#endif
    for (; x < width; ++x) {
        const Rgb c = half_pixel(src0 + 8 * x, stride);
        out[4 * x] = static_cast<std::uint8_t>(c.b);
        out[4 * x + 1] = static_cast<std::uint8_t>(c.g);
        out[4 * x + 2] = static_cast<std::uint8_t>(c.r);
        out[4 * x + 3] = 0;
    }
}

template <const Coefficients& k, int scale>
void convert(const std::uint8_t* src, std::size_t stride, std::uint32_t width, std::uint32_t height,
             std::uint8_t* dst) {
    std::uint8_t* chroma_plane = dst + std::size_t{width} * height;
    // Half size: the two output rows are averaged first, then converted like full-size rows.
    std::vector<std::uint8_t> halved(scale == 2 ? std::size_t{width} * 8 : 0);
    for (std::uint32_t y = 0; y < height; y += 2) {
        std::uint8_t* y0 = dst + std::size_t{width} * y;
        std::uint8_t* y1 = dst + std::size_t{width} * (y + 1);
        std::uint8_t* uv = chroma_plane + std::size_t{width} * (y / 2);
        if constexpr (scale == 1) {
            convert_full_rows<k>(src + stride * y, stride, width, y0, y1, uv);
        } else {
            half_row(src + stride * 2 * y, stride, width, halved.data());
            half_row(src + stride * 2 * (y + 1), stride, width, halved.data() + std::size_t{width} * 4);
            convert_full_rows<k>(halved.data(), std::size_t{width} * 4, width, y0, y1, uv);
        }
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
