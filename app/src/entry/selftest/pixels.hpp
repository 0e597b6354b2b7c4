// One pixel of an RGBA buffer, for the checks that look at a picture we drew. Pure, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavrin {

struct PixelRgba {
    std::uint8_t r, g, b, a;
    friend bool operator==(const PixelRgba&, const PixelRgba&) = default;
};

// The pixel at (x, y) of a width × height buffer, rows top first; none outside the picture or
// when the buffer is too short.
inline std::optional<PixelRgba> pixel_at(std::span<const std::uint8_t> rgba, std::int64_t width, std::int64_t height,
                                         std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    if (at + 4 > rgba.size()) return std::nullopt;
    return PixelRgba{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

}  // namespace tavrin
