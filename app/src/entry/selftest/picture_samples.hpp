// Sample pictures of the self-test's capture, thumbnail and Preview checks. Pure, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/picture.hpp"

namespace tavrin {

// width × height, the pixel at column x, row y being (dx·x, dy·y, blue, 255).
Picture gradient_picture(std::uint32_t width, std::uint32_t height, std::uint32_t dx, std::uint32_t dy,
                         std::uint8_t blue);

// One colour everywhere.
Picture plain_picture(std::uint32_t width, std::uint32_t height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);

// The size that encoded picture bytes (PNG, JPEG, BMP) decode to; none when they don't.
std::optional<PictureSize> decoded_size(std::string_view bytes);

}  // namespace tavrin
