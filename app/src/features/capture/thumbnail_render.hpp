// The capture thumbnail's picture and geometry: rendering, placement on the work area and the
// fade. Pure functions; any thread (the shell thread shows the result, the self-test checks it).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.hpp"
#include "base/picture.hpp"
#include "features/capture/overlay.hpp"

namespace tavrin {

struct RenderedThumbnail {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, top row first
    PixelRect close_rect;            // the close button's hit area, in window pixels
};

// The size of the picture inside the thumbnail: fitted into 240 x 150 times the scale, never
// enlarged beyond the scale, at least 24 times the scale a side.
PixelSize thumbnail_picture_size(std::uint32_t width, std::uint32_t height, float scale);

// The thumbnail's margin around the picture, where the shadow falls.
std::int32_t thumbnail_margin(float scale);

// The picture fitted into 240 x 150 (times the scale, never enlarged beyond it) on a transparent
// margin, with a soft shadow, rounded corners and an outline, a play sign for videos and a close
// button in the top-right corner.
RenderedThumbnail render_thumbnail(const Picture& picture, bool is_video, float scale);

// BGRA with the colour multiplied by alpha, as UpdateLayeredWindow takes it.
std::vector<std::uint8_t> premultiplied_bgra(const std::vector<std::uint8_t>& rgba);

// Every pixel measure of the thumbnail is rounded with round_to_pixels, at capture_scale.

// The top-left corner of a window of the size at the bottom right of the work area, 4 px (times
// the scale) from its right and bottom edges.
PixelPoint thumbnail_position(const PixelRect& work_area, std::int32_t width, std::int32_t height, float scale);

// How long the fade takes once the deadline has passed.
inline constexpr double kThumbnailFadeSeconds = 0.35;
// How long a thumbnail stays after the pointer leaves it, at least.
inline constexpr double kThumbnailHoverGraceSeconds = 2.0;

// The window's constant opacity `seconds_past_deadline` after fading began (negative: not yet).
std::uint8_t thumbnail_fade_alpha(double seconds_past_deadline);

}  // namespace tavrin
