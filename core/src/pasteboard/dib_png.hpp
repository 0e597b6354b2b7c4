// Clipboard pictures: a device-independent bitmap (CF_DIB) to PNG and back. Clipboard bytes come
// from other programs, so every size is checked against the data before anything is read or
// allocated, and the picture pixel cap of the history applies to DIBs as it does to PNGs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/picture.hpp"

namespace tavrin {

// What the header of a DIB says, in 64-bit numbers.
struct DibLayout {
    std::uint32_t header_size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: the rows run top-down
    std::uint32_t bit_count = 0;
    std::uint32_t compression = 0;
    std::uint64_t mask_bytes = 0;
    std::uint64_t colour_bytes = 0;  // colour table
    std::uint64_t pixel_offset = 0;  // of the BMP file built from the DIB: 14 + header + masks + colours
};

// The layout of a DIB of `dib.size()` bytes; none when the header size is outside 12..124, is not
// below the length, or the fixed fields don't fit.
std::optional<DibLayout> dib_layout(std::string_view dib);

// Whether DIB bytes (a clipboard block, before it is copied) may be converted: a sound layout of a
// kind the BMP decoder reads (uncompressed rows, or bit-field masks at 16 and 32 bits, alpha bit
// fields included; no run lengths, embedded JPEG or PNG, or unknown compressions), a width and
// height whose pixel count is within the picture cap, every pixel row inside the data, and no more
// data than such a picture can need. So decoding an accepted DIB costs time and memory in
// proportion to its bytes.
bool dib_within_limits(std::string_view dib);

// Whether the header of DIB bytes declares a picture beyond the picture cap, or the bytes are more
// than such a picture can need: a copy of it is too large, not unreadable.
bool dib_too_large(std::string_view dib);

// CF_DIB bytes as an 8-bit RGBA PNG (encoded for speed); none when refused or undecodable. A
// 32-bit DIB whose alpha is 0 everywhere becomes opaque. Works in `scratch` when given.
std::optional<std::string> dib_to_png(std::string_view dib, PictureScratch* scratch = nullptr);

// Which decoder reads a DIB with 16 to 32 bits a pixel: the fastest (the common kinds straight from
// the data, the others through the BMP decoder), or the BMP decoder alone, which the direct reading
// must always match. Pictures with a colour table are always read directly.
enum class DibDecoder { fastest, bmp_decoder };

// The pixels dib_to_png encodes, as RGBA; none when refused or undecodable. The program itself never
// needs them whole (dib_to_png hands the encoder one row at a time): this is how the tests and the
// fuzz target hold the direct reading to the BMP decoder, which must always agree.
std::optional<Picture> dib_to_picture(std::string_view dib, DibDecoder decoder = DibDecoder::fastest);

// PNG bytes as a bottom-up 32-bit BI_RGB DIB (40-byte header, BGRA, alpha not premultiplied);
// none when the PNG can't be decoded or exceeds the pixel cap.
std::optional<std::string> png_to_dib(std::string_view png);

}  // namespace tavrin
