#include "pasteboard/dib_png.hpp"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "history/picture.hpp"

namespace tavrin {

namespace {

constexpr std::uint64_t bmp_file_header_size = 14;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t bi_alphabitfields = 6;
constexpr std::uint32_t dib_header_size = 40;
constexpr std::int32_t pixels_per_metre = 2835;  // 72 dpi
// Room beyond the pixels for headers, masks, a colour table and a colour profile.
constexpr std::uint64_t dib_overhead_allowance = 16ull * 1024 * 1024;
constexpr std::uint64_t max_dib_bytes = max_picture_pixels * 4 + dib_overhead_allowance;

std::uint32_t u16_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
    return u16_at(b, at) | (u16_at(b, at + 2) << 16);
}

void put_u16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// What the BMP decoder reads: its five header kinds, the usual bit depths, and rows stored
// uncompressed (with bit-field masks at 16 and 32 bits). Anything else is refused here, so that
// every picture that passes has all its rows inside the data. A compression the decoder doesn't
// know must not pass as "compressed": it may read it as none and fill a huge picture from nothing.
bool decoder_reads(const DibLayout& layout) {
    switch (layout.header_size) {
        case 12: case 40: case 56: case 108: case 124: break;
        default: return false;
    }
    switch (layout.bit_count) {
        case 1: case 4: case 8: case 24: break;
        case 16: case 32:
            if (layout.header_size == 12) return false;  // no masks to read them with
            break;
        default: return false;
    }
    // A palette has at most 256 entries (of 3 bytes after a core header, else 4).
    const std::uint64_t entry_bytes = layout.header_size == 12 ? 3 : 4;
    if (layout.bit_count <= 8 && layout.colour_bytes > 256 * entry_bytes) return false;
    if (layout.header_size == 12 || layout.compression == bi_rgb) return true;
    return layout.compression == bi_bitfields && (layout.bit_count == 16 || layout.bit_count == 32);
}

// The BMP file in memory: the 14-byte file header, then the DIB unchanged.
std::string bmp_file_for(std::string_view dib, const DibLayout& layout) {
    std::string bmp;
    bmp.reserve(bmp_file_header_size + dib.size());
    bmp += "BM";
    put_u32(bmp, static_cast<std::uint32_t>(dib.size() + bmp_file_header_size));
    put_u16(bmp, 0);
    put_u16(bmp, 0);
    put_u32(bmp, static_cast<std::uint32_t>(layout.pixel_offset));
    bmp.append(dib);
    return bmp;
}

void make_opaque_when_alpha_unused(std::vector<unsigned char>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 0) return;
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

}  // namespace

std::optional<DibLayout> dib_layout(std::string_view dib) {
    const std::uint64_t length = dib.size();
    if (length < 4) return std::nullopt;
    DibLayout layout;
    layout.header_size = u32_at(dib, 0);
    if (layout.header_size < 12 || layout.header_size > 124 || layout.header_size >= length) return std::nullopt;
    std::uint64_t colours = 0;
    std::uint64_t bytes_per_colour = 4;
    if (layout.header_size == 12) {
        layout.width = u16_at(dib, 4);
        layout.height = u16_at(dib, 6);
        layout.bit_count = u16_at(dib, 10);
        if (layout.bit_count <= 8) colours = std::uint64_t{1} << layout.bit_count;
        bytes_per_colour = 3;
    } else {
        if (length < 36) return std::nullopt;
        layout.width = static_cast<std::int32_t>(u32_at(dib, 4));
        layout.height = static_cast<std::int32_t>(u32_at(dib, 8));
        layout.bit_count = u16_at(dib, 14);
        layout.compression = u32_at(dib, 16);
        const std::uint32_t colours_used = u32_at(dib, 32);
        if (layout.header_size == 40 && layout.compression == bi_bitfields) layout.mask_bytes = 12;
        if (layout.header_size == 40 && layout.compression == bi_alphabitfields) layout.mask_bytes = 16;
        if (colours_used != 0)
            colours = colours_used;
        else if (layout.bit_count <= 8)
            colours = std::uint64_t{1} << layout.bit_count;
    }
    layout.colour_bytes = colours * bytes_per_colour;
    layout.pixel_offset = bmp_file_header_size + layout.header_size + layout.mask_bytes + layout.colour_bytes;
    return layout;
}

bool dib_within_limits(std::string_view dib) {
    const std::optional<DibLayout> layout = dib_layout(dib);
    if (!layout) return false;
    const std::uint64_t length = dib.size();
    if (length > max_dib_bytes) return false;
    if (layout->width <= 0 || layout->height == 0 || layout->bit_count == 0) return false;
    const std::uint64_t width = static_cast<std::uint64_t>(layout->width);
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(layout->height));
    if (width * rows > max_picture_pixels) return false;
    const std::uint64_t file_size = bmp_file_header_size + length;
    if (layout->pixel_offset > file_size) return false;
    if (!decoder_reads(*layout)) return false;
    // Rows are padded to whole 32-bit words.
    const std::uint64_t stride = (width * layout->bit_count + 31) / 32 * 4;
    return stride * rows <= file_size - layout->pixel_offset;
}

std::optional<std::string> dib_to_png(std::string_view dib) {
    if (!dib_within_limits(dib)) return std::nullopt;
    const DibLayout layout = *dib_layout(dib);
    const std::string bmp = bmp_file_for(dib, layout);
    if (bmp.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;

    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(bmp.data()), static_cast<int>(bmp.size()), &w, &h, &channels, 4));
    if (!pixels || w <= 0 || h <= 0) return std::nullopt;
    const std::uint64_t count = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (count > max_picture_pixels) return std::nullopt;

    Picture picture;
    picture.width = static_cast<std::uint32_t>(w);
    picture.height = static_cast<std::uint32_t>(h);
    picture.rgba.assign(pixels.get(), pixels.get() + count * 4);
    pixels.reset();
    if (layout.bit_count == 32) make_opaque_when_alpha_unused(picture.rgba);

    Result<std::string, std::string> png = encode_png(picture);
    if (!png) return std::nullopt;
    return std::move(png).value();
}

std::optional<std::string> png_to_dib(std::string_view png) {
    Result<Picture, std::string> decoded = decode_png(png);
    if (!decoded) return std::nullopt;
    const Picture& picture = *decoded;
    const std::uint64_t row_bytes = std::uint64_t{picture.width} * 4;
    const std::uint64_t image_bytes = row_bytes * picture.height;

    std::string dib;
    dib.reserve(dib_header_size + image_bytes);
    put_u32(dib, dib_header_size);
    put_u32(dib, picture.width);
    put_u32(dib, picture.height);  // positive: bottom-up rows
    put_u16(dib, 1);
    put_u16(dib, 32);
    put_u32(dib, bi_rgb);
    put_u32(dib, static_cast<std::uint32_t>(image_bytes));
    put_u32(dib, pixels_per_metre);
    put_u32(dib, pixels_per_metre);
    put_u32(dib, 0);
    put_u32(dib, 0);
    const std::size_t header_end = dib.size();
    dib.resize(header_end + static_cast<std::size_t>(image_bytes));
    auto* out = reinterpret_cast<unsigned char*>(dib.data()) + header_end;
    for (std::uint64_t y = picture.height; y-- > 0;) {
        const unsigned char* px = picture.rgba.data() + y * row_bytes;
        for (std::uint64_t x = 0; x < picture.width; ++x, px += 4, out += 4) {
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
            out[3] = px[3];
        }
    }
    return dib;
}

}  // namespace tavrin
