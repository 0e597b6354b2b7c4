// Tooltips and the frame of small popups. A tooltip stands where it hides neither its widget nor
// the window's other controls: the widgets of the family register what they show, a page adds its
// own. GUI thread only; inside a frame, but for the pure tooltip_position. Sizes are points.
#pragma once

#include <span>
#include <string_view>

#include <imgui.h>

#include "gui/theme/palette.hpp"
#include "gui/widgets/widget_text.hpp"

namespace tavrin::gui {

// A soft shadow under a popup at min..max (1.86 draws none): layered rounded rectangles that add
// up to the palette's `shadow` in the middle, moved by `offset` and spread over `blur`.
void draw_popup_shadow(ImDrawList* draw, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, Rgba shadow,
                       float rounding);

// The theme's inner margin and corner radius of small popups (menus, tooltips, dropdown lists).
inline constexpr float kSmallPopupMargin = 6.0f;
inline constexpr float kSmallPopupRounding = 8.0f;
// A small popup's frame at min..max: its shadow (0 across, 4 down, blur 16), window_bg fill and
// 1-point border outline. Paint it first thing in a popup whose own background is switched off.
void paint_small_popup_frame(ImDrawList* draw, ImVec2 min, ImVec2 max, const Palette& palette);

// `text` as the tooltip of the widget at anchor_min..anchor_max, wrapped to fit, inside the
// tooltip bounds, where it hides neither the widget nor the window's other controls (see
// tooltip_position). Texts from data are fine: it goes through no format string.
void show_tooltip(const Theme& theme, std::string_view text, ImVec2 anchor_min, ImVec2 anchor_max);

// Where tooltips may stand in the current context's frame, in points: the host sets the part of
// the window's client area that lies on its monitor before each frame; unset, the whole display.
// Setting them ends a hold.
void set_tooltip_bounds(ImVec2 min, ImVec2 max);

// While held, the current context shows no tooltip for the rest of its frame: its window is kept
// from input by a window of Windows' own (a question, a file dialog), or is about to open one, and
// a hover text standing beside it would no longer mean anything.
void hold_tooltips(bool held);

// A rectangle in points.
struct ScreenBox {
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
};

// What a tooltip must not hide, in the current window as far as it shows: the widgets of the
// family register themselves; a page adds its other controls and lines (a text field, the seek
// bar, a status line). Kept per context for this frame and the one before, so that a tooltip shown
// part-way through a frame keeps clear of what is drawn after it too.
void keep_clear_of_tooltips(ImVec2 min, ImVec2 max);

// Pure: the top-left corner of a tooltip of `size` for the anchor, inside the bounds (4 points
// from their edges, 6 points from the anchor). Tried in this order: below the anchor, above it,
// right of it, left of it; on each side first in line with the anchor, else moved along the side
// (still beside the anchor) or further out, past the boxes in the way. The place that covers none
// of `keep_clear` (boxes that overlap the anchor don't count) wins, the nearest to its side's
// first place, a side further down the order counting as a longer way; when every place covers
// some, the one that covers least. When the tooltip fits beside the anchor on no side: below, or
// above when there is more room there, kept inside; wider than the room, it keeps its left.
ImVec2 tooltip_position(ImVec2 anchor_min, ImVec2 anchor_max, ImVec2 size, ImVec2 bounds_min, ImVec2 bounds_max,
                        std::span<const ScreenBox> keep_clear = {});

}  // namespace tavrin::gui
