#include "base/png_fast_decode.hpp"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

constexpr std::size_t signature_size = 8;
constexpr unsigned char colour_rgb = 2;
constexpr unsigned char colour_rgba = 6;

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Undoing the filters of one row in place, `B` bytes a pixel. `prev` is the row above, already
// undone (zeros for the first). Each pixel needs the one to its left, so a row is a chain of
// pixels: with SSE2 (every x86-64 processor) one pixel is one step of a few vector operations,
// without branches.
void undo_up(unsigned char* cur, const unsigned char* prev, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
}

#if defined(__SSE2__)

// A pixel of B bytes in the low lanes. Three-byte pixels are read as four bytes (the fourth lane
// is never stored) except the last of a row, whose next byte may lie beyond the rows.
template <std::size_t B>
__m128i load_pixel(const unsigned char* p, bool last) {
    std::int32_t v = 0;
    if (B == 3 && last)
        std::memcpy(&v, p, 3);
    else
        std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

template <std::size_t B>
void store_pixel(unsigned char* p, __m128i v) {
    const std::int32_t bytes = _mm_cvtsi128_si32(v);
    std::memcpy(p, &bytes, B);
}

template <std::size_t B>
void undo_sub(unsigned char* cur, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += B) {
        a = _mm_add_epi8(a, load_pixel<B>(cur + i, i + B == n));
        store_pixel<B>(cur + i, a);
    }
}

template <std::size_t B>
void undo_average(unsigned char* cur, const unsigned char* prev, std::size_t n) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += B) {
        const __m128i b = load_pixel<B>(prev + i, i + B == n);
        // _mm_avg_epu8 rounds up; taking away the lost low bit rounds down, as the filter does.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), ones));
        a = _mm_add_epi8(load_pixel<B>(cur + i, i + B == n), average);
        store_pixel<B>(cur + i, a);
    }
}

__m128i abs_i16(__m128i x) {
    const __m128i negative = _mm_cmplt_epi16(x, _mm_setzero_si128());
    return _mm_add_epi16(_mm_xor_si128(x, negative), _mm_srli_epi16(negative, 15));
}

__m128i if_then_else(__m128i condition, __m128i then, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(condition, then), _mm_andnot_si128(condition, otherwise));
}

// In 16-bit lanes: a left, b above, c above left; d the pixel being undone.
template <std::size_t B>
void undo_paeth(unsigned char* cur, const unsigned char* prev, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i b = zero;
    __m128i d = zero;
    for (std::size_t i = 0; i < n; i += B) {
        const __m128i c = b;
        b = _mm_unpacklo_epi8(load_pixel<B>(prev + i, i + B == n), zero);
        const __m128i a = d;
        d = _mm_unpacklo_epi8(load_pixel<B>(cur + i, i + B == n), zero);
        // The predictor p = a + b - c; its distances |p - a| = |b - c|, |p - b| = |a - c|, |p - c|.
        __m128i pa = _mm_sub_epi16(b, c);
        __m128i pb = _mm_sub_epi16(a, c);
        __m128i pc = _mm_add_epi16(pa, pb);
        pa = abs_i16(pa);
        pb = abs_i16(pb);
        pc = abs_i16(pc);
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        // Ties go to a, then b, as the format says.
        const __m128i nearest =
            if_then_else(_mm_cmpeq_epi16(smallest, pa), a, if_then_else(_mm_cmpeq_epi16(smallest, pb), b, c));
        d = _mm_and_si128(_mm_add_epi16(d, nearest), _mm_set1_epi16(0xFF));
        store_pixel<B>(cur + i, _mm_packus_epi16(d, d));
    }
}

#else

template <std::size_t B>
void undo_sub(unsigned char* cur, std::size_t n) {
    for (std::size_t i = B; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + cur[i - B]);
}

template <std::size_t B>
void undo_average(unsigned char* cur, const unsigned char* prev, std::size_t n) {
    for (std::size_t i = 0; i < B; ++i) cur[i] = static_cast<unsigned char>(cur[i] + (prev[i] >> 1));
    for (std::size_t i = B; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + ((cur[i - B] + prev[i]) >> 1));
}

unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

template <std::size_t B>
void undo_paeth(unsigned char* cur, const unsigned char* prev, std::size_t n) {
    for (std::size_t i = 0; i < B; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
    for (std::size_t i = B; i < n; ++i)
        cur[i] = static_cast<unsigned char>(cur[i] + paeth(cur[i - B], prev[i], prev[i - B]));
}

#endif

template <std::size_t B>
bool undo_filter(unsigned char type, unsigned char* cur, const unsigned char* prev, std::size_t n) {
    switch (type) {
        case 0: return true;
        case 1: undo_sub<B>(cur, n); return true;
        case 2: undo_up(cur, prev, n); return true;
        case 3: undo_average<B>(cur, prev, n); return true;
        case 4: undo_paeth<B>(cur, prev, n); return true;
        default: return false;
    }
}

template <std::size_t B>
bool undo_filters(unsigned char* raw, std::uint32_t height, std::size_t row_bytes, const unsigned char* zeros) {
    const unsigned char* prev = zeros;
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* row = raw + y * (row_bytes + 1);
        if (!undo_filter<B>(row[0], row + 1, prev, row_bytes)) return false;
        prev = row + 1;
    }
    return true;
}

}  // namespace

std::optional<PixelRows> decode_png_fast(std::string_view png, PictureScratch& scratch) {
    const auto* data = reinterpret_cast<const unsigned char*>(png.data());
    const std::size_t size = png.size();
    // IHDR first: length 13, then width, height, depth, colour type, compression, filter, interlace.
    if (size < signature_size + 25 || be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const unsigned char* ihdr = data + 16;
    const std::uint32_t width = be32(ihdr);
    const std::uint32_t height = be32(ihdr + 4);
    const unsigned char colour = ihdr[9];
    if (width == 0 || height == 0 || std::uint64_t{width} * height > max_picture_pixels) return std::nullopt;
    if (ihdr[8] != 8 || (colour != colour_rgb && colour != colour_rgba) || ihdr[10] != 0 || ihdr[11] != 0 ||
        ihdr[12] != 0)
        return std::nullopt;

    // The image stream, joined from its IDAT chunks; one chunk is used where it lies.
    std::vector<std::pair<std::size_t, std::size_t>> idats;
    std::size_t stream_size = 0;
    bool ended = false;
    for (std::size_t at = signature_size + 25; !ended;) {
        if (size - at < 12) return std::nullopt;
        const std::uint32_t length = be32(data + at);
        if (length > size - at - 12) return std::nullopt;
        const unsigned char* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            idats.emplace_back(at + 8, length);
            stream_size += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if ((type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0) {
            // A critical chunk we don't know (or a palette), or a transparency key.
            return std::nullopt;
        }
        at += std::size_t{length} + 12;
    }
    if (idats.empty()) return std::nullopt;
    const unsigned char* stream = data + idats[0].first;
    if (idats.size() > 1) {
        unsigned char* joined = scratch.stream.take(stream_size);
        if (joined == nullptr) return std::nullopt;
        std::size_t at = 0;
        for (const auto& [from, length] : idats) {
            std::memcpy(joined + at, data + from, length);
            at += length;
        }
        stream = joined;
    }

    const std::size_t bpp = colour == colour_rgba ? 4 : 3;
    const std::size_t row_bytes = std::size_t{width} * bpp;
    const std::size_t raw_size = (row_bytes + 1) * height;
    // Rows are undone where they were inflated, each after its filter byte.
    unsigned char* raw = scratch.pixels.take(raw_size);
    libdeflate_decompressor* inflater = scratch.decompressor();
    if (raw == nullptr || inflater == nullptr) return std::nullopt;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater, stream, stream_size, raw, raw_size, &produced) != LIBDEFLATE_SUCCESS ||
        produced != raw_size)
        return std::nullopt;

    const std::vector<unsigned char> zeros(row_bytes, 0);
    const bool undone = bpp == 4 ? undo_filters<4>(raw, height, row_bytes, zeros.data())
                                 : undo_filters<3>(raw, height, row_bytes, zeros.data());
    if (!undone) return std::nullopt;
    return PixelRows{width, height, static_cast<std::uint32_t>(bpp), row_bytes + 1, raw + 1};
}

void copy_as_rgba(const PixelRows& rows, unsigned char* out) {
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        const unsigned char* in = rows.row(y);
        if (rows.channels == 4) {
            std::memcpy(out, in, std::size_t{rows.width} * 4);
            out += std::size_t{rows.width} * 4;
            continue;
        }
        for (std::uint32_t x = 0; x < rows.width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
}

Picture picture_of(const PixelRows& rows) {
    Picture picture;
    picture.width = rows.width;
    picture.height = rows.height;
    picture.rgba.resize(std::size_t{rows.width} * rows.height * 4);
    copy_as_rgba(rows, picture.rgba.data());
    return picture;
}

std::optional<Picture> decode_png_fast(std::string_view png) {
    PictureScratch scratch;
    const std::optional<PixelRows> rows = decode_png_fast(png, scratch);
    if (!rows) return std::nullopt;
    return picture_of(*rows);
}

}  // namespace tavrin
