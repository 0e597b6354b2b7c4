#include "gui/player/frame_size.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin::gui::player {

namespace {

std::uint32_t frame_side(double value) {
    double r = std::round(value);
    if (!(r > 0)) r = 0;  // negative or not a number
    std::uint32_t side = r >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r);
    if (side < 3) side = 2;
    return side & ~1u;
}

}  // namespace

FrameSize video_frame_size(std::uint32_t cx, std::uint32_t cy) {
    const double by_width = 1920.0 / cx;
    const double by_height = 1200.0 / cy;
    double scale = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    scale = std::min(scale, 1.0);
    return {frame_side(cx * scale), frame_side(cy * scale)};
}

}  // namespace tavrin::gui::player
