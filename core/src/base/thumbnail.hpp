// Thumbnails of pictures: the size that fits the history's thumbnail square, and the shrinking to it
// or to any other size.
// Pure functions, any thread; the ones that take a PictureScratch work in its memory and need it to
// themselves.
#pragma once

#include <cstdint>

#include "base/picture.hpp"
#include "base/picture_scratch.hpp"

namespace tavrin {

inline constexpr std::uint32_t thumbnail_side = 480;

// Fits within 480 x 480 keeping the aspect ratio; unchanged when the larger side is at most 480.
PictureSize thumbnail_size(std::uint32_t width, std::uint32_t height);

// The factor of the box reduction that comes before the quality resample of a thumbnail: the
// largest one that leaves at least twice the thumbnail's size, 1 for none.
std::uint32_t thumbnail_pre_shrink(std::uint32_t width, std::uint32_t height);

// The thumbnail picture (the picture itself when it is small enough): a box reduction in linear
// light, then an sRGB-aware, alpha-weighted resample to `thumbnail_size`.
Picture make_thumbnail(const Picture& picture);
Picture make_thumbnail(const PixelRows& rows, PictureScratch& scratch);

// The picture resampled to `size` as a thumbnail is (a copy when it is that size already; an empty
// side gives the picture itself).
Picture shrink_picture(const PixelRows& rows, PictureSize size, PictureScratch& scratch);

}  // namespace tavrin
