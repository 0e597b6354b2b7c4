/*
 * Works out the geometry, texts and pixels of the area selection without touching a window. A
 * drag's two points become a rectangle, and from it follow the frame, the repaint margin, the size
 * label's place and the picture cut from the grab. Right and bottom are exclusive, so a width is
 * right minus left. Label lengths are multiplied by a scale and rounded, while the repaint margin
 * is taken from the DPI directly.
 */
#include "features/capture/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tavrin {

std::optional<PixelRect> selection_rect(PixelPoint anchor, PixelPoint point) {
    const std::int64_t dx = std::int64_t{point.x} - anchor.x;
    const std::int64_t dy = std::int64_t{point.y} - anchor.y;
    // From (10, 10), a release at (13, 13) is still a click. One at (14, 10) gives left 10, top
    // 10, right 15, bottom 11, which is 5 x 1 pixels because both end points count.
    if (std::llabs(dx) <= 3 && std::llabs(dy) <= 3) return std::nullopt;
    return PixelRect{std::min(anchor.x, point.x), std::min(anchor.y, point.y), std::max(anchor.x, point.x) + 1,
                      std::max(anchor.y, point.y) + 1};
}

std::string_view overlay_hint(SelectionMode mode) {
    return mode == SelectionMode::Record
               ? "Drag the area to record  \u00B7  Click for the whole screen  \u00B7  Esc to cancel"
               : "Drag to take a screenshot  \u00B7  Click for the whole screen  \u00B7  Esc to cancel";
}

std::string size_label_text(std::int64_t width, std::int64_t height) {
    return fmt::format("{} \u00D7 {}", width, height);
}

float capture_scale(std::uint32_t dpi) { return static_cast<float>(scale_for_dpi(std::max(dpi, kBaseDpi))); }

std::int32_t label_font_height(float scale) { return -round_to_pixels(13.0f * scale); }

LabelBox label_box(std::int32_t tw, std::int32_t th, std::int32_t x, std::int32_t y, float scale, bool right_aligned) {
    LabelBox box;
    box.font_height = label_font_height(scale);
    box.pad_x = round_to_pixels(10.0f * scale);
    box.pad_y = round_to_pixels(5.0f * scale);
    box.width = tw + 2 * box.pad_x;
    box.height = th + 2 * box.pad_y;
    box.left = right_aligned ? x - box.width : x - box.width / 2;
    box.top = y;
    return box;
}

PixelPoint size_label_anchor(const PixelRect& selection, float scale) {
    return {selection.right, selection.bottom + round_to_pixels(8.0f * scale)};
}

PixelPoint hint_anchor(const PixelRect& monitor, float scale) {
    // Summed in 64 bits so that two large edges can't overflow. A monitor from -1920 to 0 has its
    // centre at -960.
    const std::int32_t centre = static_cast<std::int32_t>((std::int64_t{monitor.left} + monitor.right) / 2);
    return {centre, monitor.top + round_to_pixels(24.0f * scale)};
}

PixelRect repaint_area(const PixelRect& selection, std::uint32_t dpi) {
    // At 144 DPI m is 90: 90 pixels to the left and above, 360 to the right and 180 below.
    const std::int32_t m = static_cast<std::int32_t>(std::max<std::uint32_t>(dpi, 96) * 60 / 96);
    return {selection.left - m, selection.top - m, selection.right + 4 * m, selection.bottom + 2 * m};
}

PixelRect frame_area(const PixelRect& selection) {
    return {selection.left - 1, selection.top - 1, selection.right + 1, selection.bottom + 1};
}

void dim_pixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        // Full brightness 255 becomes 25,500 >> 8 = 99.
        to[i] = static_cast<std::uint8_t>((from[i] * 100) >> 8);
        to[i + 1] = static_cast<std::uint8_t>((from[i + 1] * 100) >> 8);
        to[i + 2] = static_cast<std::uint8_t>((from[i + 2] * 100) >> 8);
        to[i + 3] = 255;
    }
}

// Moves the rectangle from screen to grab coordinates, then clamps it to the grab. With a
// 1920-wide grab at origin -1920, edges -2000 and -1900 become -80 and 20, then 0 and 20: 20
// columns. The grab must have at least one pixel.
Picture cut_from_grab(const std::uint8_t* grab, std::int32_t width, std::int32_t height, std::int32_t origin_x,
                      std::int32_t origin_y, const PixelRect& rect) {
    const auto clamp_to = [](std::int64_t v, std::int32_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, hi));
    };
    const std::int32_t left = clamp_to(std::int64_t{rect.left} - origin_x, width);
    const std::int32_t right = clamp_to(std::int64_t{rect.right} - origin_x, width);
    const std::int32_t top = clamp_to(std::int64_t{rect.top} - origin_y, height);
    const std::int32_t bottom = clamp_to(std::int64_t{rect.bottom} - origin_y, height);
    Picture picture;
    picture.width = static_cast<std::uint32_t>(std::max(right - left, 1));
    picture.height = static_cast<std::uint32_t>(std::max(bottom - top, 1));
    picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
    std::uint8_t* out = picture.rgba.data();
    for (std::uint32_t j = 0; j < picture.height; ++j) {
        // A rectangle wholly below the grab clamps to top == height and is still given one row, so
        // the index is held to the last real row. Columns do the same.
        const std::int32_t row = std::min(top + static_cast<std::int32_t>(j), height - 1);
        const std::uint8_t* line = grab + std::size_t(row) * std::size_t(width) * 4;
        for (std::uint32_t i = 0; i < picture.width; ++i) {
            const std::int32_t column = std::min(left + static_cast<std::int32_t>(i), width - 1);
            const std::uint8_t* px = line + std::size_t(column) * 4;
            // The grab stores blue first and the picture red first, so the outer two bytes swap.
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
            out[3] = 255;
            out += 4;
        }
    }
    return picture;
}

}  // namespace tavrin
