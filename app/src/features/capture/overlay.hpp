// The area-selection overlay: its rules (the rectangle of a drag, the texts, the label box, the
// repaint margins, the picture cut from the grab) and, on Windows, `select_area`, which shows the
// frozen, dimmed screen and lets the user drag an area or click a monitor. Screenshots and
// dragged-area recordings both use it. The rules are pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.hpp"
#include "base/picture.hpp"

namespace tavrin {

// What the overlay is for: the hint text, and whether a picture comes back.
enum class SelectionMode : std::uint8_t { Screenshot = 0, Record = 1 };

// The chosen area in virtual-screen pixels (right and bottom exclusive, not clipped to the screen)
// and, for a screenshot, its opaque pixels from the frozen grab.
struct AreaSelection {
    std::optional<Picture> picture;
    PixelRect rect;
};

// A movement of up to 3 pixels in both directions is a click (none); otherwise the rectangle
// spanned by both points, both included.
std::optional<PixelRect> selection_rect(PixelPoint anchor, PixelPoint point);

std::string_view overlay_hint(SelectionMode mode);

// "640 × 400".
std::string size_label_text(std::int64_t width, std::int64_t height);

// The scale of the overlay and the thumbnail: scale_for_dpi with a DPI below 96 counting as 96 (the
// GUI's windows shrink there, these never do), as a float for their drawing. Lengths scaled by it
// round with round_to_pixels.
float capture_scale(std::uint32_t dpi);

// The box of one label around a measured text of tw x th pixels: `x` is its right edge when
// `right_aligned`, else its centre; `y` its top.
struct LabelBox {
    std::int32_t font_height = 0;  // CreateFontW's height: negative, the character height
    std::int32_t pad_x = 0;
    std::int32_t pad_y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
std::int32_t label_font_height(float scale);
LabelBox label_box(std::int32_t tw, std::int32_t th, std::int32_t x, std::int32_t y, float scale, bool right_aligned);

// Where the size label of a selection goes: its right edge at the selection's right, its top
// round(8 x scale) below the selection.
PixelPoint size_label_anchor(const PixelRect& selection, float scale);

// The hint's centre and top on a monitor.
PixelPoint hint_anchor(const PixelRect& monitor, float scale);

// The area to repaint around a selection while dragging: m = max(DPI, 96) x 60 / 96 to the left and
// above, 4m to the right and 2m below, room for the frame and the size label.
PixelRect repaint_area(const PixelRect& selection, std::uint32_t dpi);

// The one-pixel frame just outside the selection.
PixelRect frame_area(const PixelRect& selection);

// Each of blue, green and red at 100/256 of its brightness, the fourth byte 255. `pixels` of 4 bytes.
void dim_pixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels);

// The selection's picture cut from a grab of `width` x `height` pixels (blue, green, red, unused;
// top row first) whose top-left pixel sits at (`origin_x`, `origin_y`) on the screen: the part
// inside the grab, at least 1 x 1, opaque RGBA.
Picture cut_from_grab(const std::uint8_t* grab, std::int32_t width, std::int32_t height, std::int32_t origin_x,
                      std::int32_t origin_y, const PixelRect& rect);

#ifdef _WIN32
// Blocks the calling thread in the overlay's own message loop until the user drags, clicks or
// cancels; none when cancelled or when the overlay could not open. Not re-entrant on one thread.
std::optional<AreaSelection> select_area(SelectionMode mode);
#endif

}  // namespace tavrin
