// A fast path for the PNG files screenshots and most programs copy: 8-bit RGB or RGBA, not
// interlaced, without a transparency key. The whole image stream is inflated at once with
// libdeflate and its rows are unfiltered where they were inflated. Anything else, and any file
// that looks wrong, is left to the full decoder, which then has the final word; so this path only
// needs to be right for what it accepts.
#pragma once

#include <optional>
#include <string_view>

#include "base/picture.hpp"

namespace tavrin {

// The pixel rows of `png` (signature already checked, size within the picture cap) in `scratch`:
// 3 or 4 bytes a pixel as the file has them; none when the file is not one this path takes or it
// can't be read this way.
std::optional<PixelRows> decode_png_fast(std::string_view png, PictureScratch& scratch);

// The same pixels as RGBA.
std::optional<Picture> decode_png_fast(std::string_view png);

// RGBA copies of rows: into `out` (width * height * 4 bytes), or as a picture.
void copy_as_rgba(const PixelRows& rows, unsigned char* out);
Picture picture_of(const PixelRows& rows);

}  // namespace tavrin
