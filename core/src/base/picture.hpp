// Pictures as RGBA pixels and the PNG codec: decoding copied pictures, encoding. Pure functions, any
// thread; the ones that take a PictureScratch work in its memory and need it to themselves.
// Thumbnails are base/thumbnail.hpp's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/picture_scratch.hpp"
#include "base/result.hpp"

namespace tavrin {

// Larger pictures are refused before any pixel memory is taken.
inline constexpr std::uint64_t max_picture_pixels = std::uint64_t{1} << 26;  // 64 Mpx

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes
};

// Decoded pixels where the decoder left them: `channels` bytes a pixel (3: RGB, opaque; 4: RGBA),
// rows `stride` bytes apart. Valid until the scratch they live in is used again.
struct PixelRows {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 4;
    std::size_t stride = 0;
    const unsigned char* first = nullptr;

    const unsigned char* row(std::uint32_t y) const { return first + std::size_t{y} * stride; }
};

// The rows of a picture.
PixelRows rows_of(const Picture& picture);

// A picture's or a video frame's size: unsigned, as Picture counts its pixels (base/geometry.hpp's
// PixelSize is a window's, signed as Win32's).
struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Decodes PNG bytes of any colour type and depth to 8-bit RGBA (transparency chunks applied,
// checksums not verified); the error is the decoder's text.
Result<Picture, std::string> decode_png(std::string_view png);

// Decodes a picture of any format the stb decoder reads (PNG, JPEG, BMP, GIF's first frame, …) to
// 8-bit RGBA. More than max_picture_pixels, or more than 2 GiB of bytes, is refused before any
// pixel memory is taken ("the picture is too large"); else the error is the decoder's reason.
Result<Picture, std::string> decode_any_picture(std::string_view bytes);

// The same pixels left in `scratch`: RGB or RGBA rows for the files most programs copy (8-bit RGB
// or RGBA), RGBA rows for the others. A picture of more than `max_pixels` is refused from its header.
Result<PixelRows, std::string> decode_png_rows(std::string_view png, PictureScratch& scratch,
                                               std::uint64_t max_pixels = max_picture_pixels);

// How an encode trades size for time. Both give a standard 8-bit RGBA PNG.
enum class PngEncoding {
    compact,  // Sub filter, a middle compression level: thumbnails and files the user keeps
    fast,     // Up filter, the fastest level: whole pictures made on the clipboard path
};

// Encodes RGBA as an 8-bit RGBA PNG; the error is the encoder's text. Works in `scratch` when given.
Result<std::string, std::string> encode_png(const Picture& picture, PngEncoding encoding = PngEncoding::compact,
                                            PictureScratch* scratch = nullptr);

// Row y of a picture as RGBA: a pointer to the caller's own row, or `spare` (width * 4 bytes the
// encoder lends) after the row was converted into it. Rows are asked for in order, each once; a
// row given must stay as it is until the one after it has been given.
using RgbaRowSource = std::function<const unsigned char*(std::uint32_t y, unsigned char* spare)>;

// Encodes a picture of width x height given row by row.
Result<std::string, std::string> encode_png(std::uint32_t width, std::uint32_t height, const RgbaRowSource& row,
                                            PngEncoding encoding, PictureScratch& scratch);

}  // namespace tavrin
