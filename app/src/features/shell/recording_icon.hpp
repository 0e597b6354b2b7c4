// The notification icon's face while a screen recording runs: a red rounded square with the
// recorded time in a 3×5 pixel font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// `size` × `size` RGBA pixels, rows top to bottom, straight alpha.
std::vector<std::uint8_t> recording_icon_pixels(std::uint32_t size, std::uint64_t seconds);

// The glyphs the icon shows: the seconds below 100, else the minutes (at most 9) and "m".
std::string recording_icon_glyphs(std::uint64_t seconds);

}  // namespace tavrin
