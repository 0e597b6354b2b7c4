// PNG pictures: decoding copied ones, encoding, and making their thumbnails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavrin {

// Larger pictures are refused before any pixel memory is taken.
inline constexpr std::uint64_t max_picture_pixels = std::uint64_t{1} << 26;  // 64 Mpx
inline constexpr std::uint32_t thumbnail_side = 480;

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes
};

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Decodes PNG bytes of any colour type and depth to 8-bit RGBA (transparency chunks applied,
// checksums not verified); the error is the decoder's text.
Result<Picture, std::string> decode_png(std::string_view png);

// Fits within 480 x 480 keeping the aspect ratio; unchanged when the larger side is at most 480.
PictureSize thumbnail_size(std::uint32_t width, std::uint32_t height);

// The factor of the box reduction that comes before the quality resample of a thumbnail: the
// largest one that leaves at least twice the thumbnail's size, 1 for none.
std::uint32_t thumbnail_pre_shrink(std::uint32_t width, std::uint32_t height);

// The thumbnail picture (the picture itself when it is small enough): a box reduction in linear
// light, then an sRGB-aware, alpha-weighted resample to `thumbnail_size`.
Picture make_thumbnail(const Picture& picture);

// Encodes RGBA as an 8-bit RGBA PNG; the error is the encoder's text.
Result<std::string, std::string> encode_png(const Picture& picture);

}  // namespace tavrin
