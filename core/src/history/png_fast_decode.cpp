#include "history/png_fast_decode.hpp"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrin {
namespace {

constexpr std::size_t signature_size = 8;
constexpr unsigned char colour_rgb = 2;
constexpr unsigned char colour_rgba = 6;

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

// Undoes one row's filter in place; `prev` is the row above, already undone (zeros for the first).
bool unfilter_row(unsigned char type, unsigned char* cur, const unsigned char* prev, std::size_t n, std::size_t bpp) {
    switch (type) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + cur[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < bpp; ++i) cur[i] = static_cast<unsigned char>(cur[i] + (prev[i] >> 1));
            for (std::size_t i = bpp; i < n; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] + ((cur[i - bpp] + prev[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < bpp; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
            for (std::size_t i = bpp; i < n; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] + paeth(cur[i - bpp], prev[i], prev[i - bpp]));
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<Picture> decode_png_fast(std::string_view png) {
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
    std::vector<unsigned char> joined;
    const unsigned char* stream = data + idats[0].first;
    if (idats.size() > 1) {
        joined.reserve(stream_size);
        for (const auto& [from, length] : idats) joined.insert(joined.end(), data + from, data + from + length);
        stream = joined.data();
    }

    const std::size_t bpp = colour == colour_rgba ? 4 : 3;
    const std::size_t row_bytes = std::size_t{width} * bpp;
    const std::size_t raw_size = (row_bytes + 1) * height;
    const std::size_t rgba_size = std::size_t{width} * height * 4;
    // RGBA rows are undone where they were inflated and then moved down over the filter bytes, so
    // the pixels need no second buffer; RGB rows are widened from a buffer of their own.
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(bpp == 4 ? raw_size : rgba_size);
    std::vector<unsigned char> rgb_rows(bpp == 4 ? 0 : raw_size);
    unsigned char* raw = bpp == 4 ? picture.rgba.data() : rgb_rows.data();
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return std::nullopt;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater.get(), stream, stream_size, raw, raw_size, &produced) !=
            LIBDEFLATE_SUCCESS ||
        produced != raw_size)
        return std::nullopt;

    const std::vector<unsigned char> zeros(row_bytes, 0);
    const unsigned char* prev = zeros.data();
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* row = raw + y * (row_bytes + 1);
        unsigned char* cur = row + 1;
        if (!unfilter_row(row[0], cur, prev, row_bytes, bpp)) return std::nullopt;
        prev = cur;
    }
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* cur = raw + y * (row_bytes + 1) + 1;
        unsigned char* out = picture.rgba.data() + y * std::size_t{width} * 4;
        if (bpp == 4) {
            std::memmove(out, cur, row_bytes);
        } else {
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                out[0] = cur[x * 3];
                out[1] = cur[x * 3 + 1];
                out[2] = cur[x * 3 + 2];
                out[3] = 255;
            }
        }
    }
    picture.rgba.resize(rgba_size);
    return picture;
}

}  // namespace tavrin
