#include "pasteboard/dib_png.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/le_bytes.hpp"
#include "base/picture.hpp"

namespace tavrin {

namespace {

constexpr std::uint64_t bmp_file_header_size = 14;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t bi_alphabitfields = 6;
constexpr std::uint32_t dib_header_size = 40;
constexpr std::int32_t pixels_per_metre = 2835;  // 72 dpi
// The BMP decoder's own limit on a side.
constexpr std::int64_t max_decoder_side = std::int64_t{1} << 24;
// Room beyond the pixels for headers, masks, a colour table and a colour profile.
constexpr std::uint64_t dib_overhead_allowance = 16ull * 1024 * 1024;
constexpr std::uint64_t max_dib_bytes = max_picture_pixels * 4 + dib_overhead_allowance;

std::uint32_t u16_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
    return u16_at(b, at) | (u16_at(b, at + 2) << 16);
}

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
    if (layout.bit_count != 16 && layout.bit_count != 32) return false;
    // Alpha bit fields: four masks after a 40-byte header, read as the V4 header they amount to.
    return layout.compression == bi_bitfields || (layout.compression == bi_alphabitfields && layout.header_size == 40);
}

bool has_alpha_bitfields(const DibLayout& layout) {
    return layout.header_size == dib_header_size && layout.compression == bi_alphabitfields;
}

// A BI_ALPHABITFIELDS DIB (a 40-byte header, then red, green, blue and alpha masks) as the same
// picture with a V4 header and BI_BITFIELDS, which holds the four masks itself: the kind the
// decoders read. The colour space is calibrated RGB with no end points or gammas: none is used.
std::string alpha_bitfields_as_v4(std::string_view dib) {
    constexpr std::size_t v4_header_size = 108;
    constexpr std::size_t masks_end = dib_header_size + 16;
    std::string v4;
    v4.reserve(dib.size() + v4_header_size - masks_end);
    put_u32(v4, v4_header_size);
    v4.append(dib.substr(4, 12));  // width, height, planes, bit count
    put_u32(v4, bi_bitfields);
    v4.append(dib.substr(20, masks_end - 20));  // sizes, resolutions, colour counts, the masks
    v4.append(v4_header_size - masks_end, '\0');
    v4.append(dib.substr(masks_end));
    return v4;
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

// The DIBs nearly every program copies, read straight from the data: 24-bit BI_RGB, and 32-bit
// BI_RGB or BI_BITFIELDS with the usual blue-green-red masks, after a 40-byte, V4 or V5 header
// (24 bits after a core header too). For these it gives exactly what the BMP decoder gives (the
// tests hold the two side by side); the other kinds with 16 or 32 bits are left to the decoder.
// Pictures with a colour table are always read here: the decoder reads an index beyond a short
// table, and the last entries of a table after a core header, from memory it never filled.
struct DirectDib {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 32;  // 1, 4, 8 (colour table), 24 or 32
    bool alpha = false;       // 32 bits: the fourth byte is alpha; else the picture is opaque
    std::size_t stride = 0;
    const unsigned char* pixels = nullptr;  // the first row in the data
    bool top_down = false;
    const unsigned char* colours = nullptr;  // blue, green, red of each entry
    std::uint32_t colour_count = 0;
    std::uint32_t colour_bytes = 4;  // 3 after a core header

    const unsigned char* row(std::uint32_t y) const {
        return pixels + (top_down ? y : height - 1 - y) * stride;
    }
};

std::optional<DirectDib> direct_dib(std::string_view dib, const DibLayout& layout, DibDecoder decoder) {
    const bool core = layout.header_size == 12;
    if (u16_at(dib, core ? 8 : 12) != 1) return std::nullopt;  // planes: the decoder refuses other counts
    const std::int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    if (layout.width > max_decoder_side || rows > max_decoder_side) return std::nullopt;
    DirectDib direct;
    direct.bits = layout.bit_count;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(dib.data());
    if (layout.bit_count <= 8) {
        // The gate let through 1, 4 and 8 bits uncompressed, with at most 256 colours.
        direct.colour_bytes = core ? 3 : 4;
        direct.colour_count = static_cast<std::uint32_t>(layout.colour_bytes / direct.colour_bytes);
        direct.colours = data + layout.header_size + layout.mask_bytes;
    } else if (decoder == DibDecoder::bmp_decoder) {
        return std::nullopt;
    } else if (layout.header_size != 12 && layout.header_size != 40 && layout.header_size != 108 &&
               layout.header_size != 124) {
        return std::nullopt;
    } else if (layout.colour_bytes != 0) {
        return std::nullopt;  // the decoder refuses a colour table before these pixels
    } else if (layout.bit_count == 24 && layout.compression == bi_rgb) {
    } else if (layout.bit_count == 32 && layout.compression == bi_rgb) {
        direct.alpha = true;
    } else if (layout.bit_count == 32 && layout.compression == bi_bitfields) {
        // Masks after a 40-byte header (red, green, blue), or inside a V4 or V5 one (and alpha).
        const std::size_t at = 40;
        if (u32_at(dib, at) != 0x00FF0000u || u32_at(dib, at + 4) != 0x0000FF00u || u32_at(dib, at + 8) != 0x000000FFu)
            return std::nullopt;
        if (layout.header_size != 40) {
            const std::uint32_t alpha_mask = u32_at(dib, at + 12);
            if (alpha_mask != 0 && alpha_mask != 0xFF000000u) return std::nullopt;
            direct.alpha = alpha_mask != 0;
        }
    } else {
        return std::nullopt;
    }
    direct.width = static_cast<std::uint32_t>(layout.width);
    direct.height = static_cast<std::uint32_t>(rows);
    direct.stride = (std::size_t{direct.width} * direct.bits + 31) / 32 * 4;
    direct.pixels = data + (layout.pixel_offset - bmp_file_header_size);
    direct.top_down = layout.height < 0;
    return direct;
}

// Whether any alpha byte of a 32-bit DIB is not 0 (when none is, the picture is taken as opaque).
bool uses_alpha(const DirectDib& d) {
    for (std::uint32_t y = 0; y < d.height; ++y) {
        const unsigned char* px = d.row(y);
        unsigned char any = 0;
        for (std::uint32_t x = 0; x < d.width; ++x) any |= px[std::size_t{x} * 4 + 3];
        if (any != 0) return true;
    }
    return false;
}

// Row y of a direct DIB as RGBA into `out`; an index beyond the colour table is black.
void direct_row(const DirectDib& d, bool keep_alpha, std::uint32_t y, unsigned char* out) {
    const unsigned char* in = d.row(y);
    if (d.bits <= 8) {
        const unsigned mask = (1u << d.bits) - 1;
        for (std::uint32_t x = 0; x < d.width; ++x, out += 4) {
            const std::size_t bit = std::size_t{x} * d.bits;
            const unsigned index = (in[bit / 8] >> (8 - d.bits - bit % 8)) & mask;
            const unsigned char* colour = index < d.colour_count ? d.colours + index * d.colour_bytes : nullptr;
            out[0] = colour != nullptr ? colour[2] : 0;
            out[1] = colour != nullptr ? colour[1] : 0;
            out[2] = colour != nullptr ? colour[0] : 0;
            out[3] = 255;
        }
        return;
    }
    if (d.bits == 24) {
        for (std::uint32_t x = 0; x < d.width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
        return;
    }
    for (std::uint32_t x = 0; x < d.width; ++x, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = keep_alpha ? in[3] : 255;
    }
}

// The pixels through the BMP decoder, as RGBA.
std::optional<Picture> decoded_by_bmp_decoder(std::string_view dib, const DibLayout& layout) {
    const std::string bmp = bmp_file_for(dib, layout);
    Result<Picture, std::string> decoded = decode_any_picture(bmp);
    if (!decoded) return std::nullopt;
    Picture picture = std::move(decoded).value();
    if (layout.bit_count == 32) make_opaque_when_alpha_unused(picture.rgba);
    return picture;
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

bool dib_too_large(std::string_view dib) {
    const std::optional<DibLayout> layout = dib_layout(dib);
    if (!layout) return false;
    if (dib.size() > max_dib_bytes) return true;
    if (layout->width <= 0 || layout->height == 0) return false;
    return static_cast<std::uint64_t>(layout->width) * static_cast<std::uint64_t>(std::llabs(layout->height)) >
           max_picture_pixels;
}

std::optional<Picture> dib_to_picture(std::string_view dib, DibDecoder decoder) {
    if (!dib_within_limits(dib)) return std::nullopt;
    std::string v4;
    if (has_alpha_bitfields(*dib_layout(dib))) dib = v4 = alpha_bitfields_as_v4(dib);
    const DibLayout layout = *dib_layout(dib);
    if (const std::optional<DirectDib> direct = direct_dib(dib, layout, decoder)) {
        const bool keep_alpha = direct->alpha && uses_alpha(*direct);
        Picture picture;
        picture.width = direct->width;
        picture.height = direct->height;
        picture.rgba.resize(std::size_t{direct->width} * direct->height * 4);
        for (std::uint32_t y = 0; y < direct->height; ++y)
            direct_row(*direct, keep_alpha, y, picture.rgba.data() + std::size_t{y} * direct->width * 4);
        return picture;
    }
    return decoded_by_bmp_decoder(dib, layout);
}

std::optional<std::string> dib_to_png(std::string_view dib, PictureScratch* scratch) {
    if (!dib_within_limits(dib)) return std::nullopt;
    std::string v4;
    if (has_alpha_bitfields(*dib_layout(dib))) dib = v4 = alpha_bitfields_as_v4(dib);
    const DibLayout layout = *dib_layout(dib);
    PictureScratch own;
    PictureScratch& work = scratch != nullptr ? *scratch : own;
    Result<std::string, std::string> png = err(std::string());
    if (const std::optional<DirectDib> direct = direct_dib(dib, layout, DibDecoder::fastest)) {
        // Converted row by row as the encoder takes them: no picture in between.
        const bool keep_alpha = direct->alpha && uses_alpha(*direct);
        png = encode_png(
            direct->width, direct->height,
            [&direct, keep_alpha](std::uint32_t y, unsigned char* spare) {
                direct_row(*direct, keep_alpha, y, spare);
                return static_cast<const unsigned char*>(spare);
            },
            PngEncoding::fast, work);
    } else if (const std::optional<Picture> picture = decoded_by_bmp_decoder(dib, layout)) {
        png = encode_png(*picture, PngEncoding::fast, &work);
    }
    work.trim();
    if (!png) return std::nullopt;
    return std::move(png).value();
}

std::optional<std::string> png_to_dib(std::string_view png) {
    PictureScratch scratch;
    Result<PixelRows, std::string> decoded = decode_png_rows(png, scratch);
    if (!decoded) return std::nullopt;
    const PixelRows& picture = *decoded;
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
    // Each row is converted into a small buffer and appended: the whole picture is written once.
    std::vector<char> row(static_cast<std::size_t>(row_bytes));
    for (std::uint32_t y = picture.height; y-- > 0;) {
        const unsigned char* px = picture.row(y);
        char* out = row.data();
        for (std::uint32_t x = 0; x < picture.width; ++x, px += picture.channels, out += 4) {
            out[0] = static_cast<char>(px[2]);
            out[1] = static_cast<char>(px[1]);
            out[2] = static_cast<char>(px[0]);
            out[3] = static_cast<char>(picture.channels == 4 ? px[3] : 255);
        }
        dib.append(row.data(), row.size());
    }
    return dib;
}

}  // namespace tavrin
