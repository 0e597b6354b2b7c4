// The program's own icon as raw pixels at any square size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/picture.hpp"
#include "base/result.hpp"

namespace tavrin {

// `size` × `size` × 4 bytes of RGBA (straight alpha, rows top to bottom), from the smallest
// embedded picture at least that large, Lanczos-scaled when the sizes differ. Any thread.
std::vector<std::uint8_t> app_icon_rgba(std::uint32_t size);

// The embedded picture that serves a request (its index in app_icon_pictures()).
std::size_t app_icon_picture_for(std::uint32_t size);

// One embedded picture as 8-bit RGBA; the error reads "app icon PNG: {decoder's reason}".
Result<Picture, std::string> decode_app_icon_picture(std::size_t index);

}  // namespace tavrin
