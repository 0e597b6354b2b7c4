#include "features/recording/frame_geometry.hpp"

#include <algorithm>

namespace tavrin::recording {

std::uint32_t even_down(std::uint32_t value) { return value & ~std::uint32_t{1}; }

OutputSize output_size(std::uint32_t capture_width, std::uint32_t capture_height, bool half) {
    const bool halved = half || capture_width > 4096 || capture_height > 2304;
    OutputSize out;
    out.width = std::max<std::uint32_t>(even_down(halved ? capture_width / 2 : capture_width), 2);
    out.height = std::max<std::uint32_t>(even_down(halved ? capture_height / 2 : capture_height), 2);
    // A halved capture only 2 pixels wide or high can't be averaged: it is taken from its top-left part.
    const bool fits = std::uint64_t{out.width} * 2 <= capture_width && std::uint64_t{out.height} * 2 <= capture_height;
    out.scale = fits ? 2 : 1;
    return out;
}

std::uint32_t effective_fps(std::uint32_t fps) { return fps == 0 ? 1 : std::min<std::uint32_t>(fps, 60); }

std::int64_t frame_duration_units(std::uint32_t fps) { return 10'000'000 / std::int64_t{effective_fps(fps)}; }

}  // namespace tavrin::recording
