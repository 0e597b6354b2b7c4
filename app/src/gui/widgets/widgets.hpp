// Our own widget family: buttons, menu entries, switch, segmented choice, labels, page header.
// Each reserves its rectangle in the current ImGui layout, asks ImGui how the pointer meets it,
// paints with the window's draw list and returns what happened. GUI thread only; inside a frame.
// Sizes are points. Labels are constants of the program; texts from data go through
// TextUnformatted-like painting, never through a format string or an id.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "gui/theme/fonts.hpp"
#include "gui/theme/palette.hpp"

namespace tavrin::gui {

struct KeyFocus;

// The palette and faces in effect, lent by the view for the frame, and the page's keyboard focus
// (gui/widgets/focus.hpp); without one the widgets take no part in keyboard focus.
struct Theme {
    const Palette* palette = &light_palette();
    const Fonts* fonts = nullptr;  // null: ImGui::GetFont() for everything
    KeyFocus* focus = nullptr;
};

// What the pointer (or keyboard) did with a widget this frame.
struct Response {
    bool hovered = false;
    bool held = false;     // primary button held on it; wins over hovered when painting
    bool clicked = false;  // by the pointer, or by Space or Enter while it has the keyboard focus
    bool keyboard = false;  // the click came from the keyboard
    bool focused = false;  // it has the keyboard focus, and the ring shows
    bool changed = false;  // toggle_switch: the bool was flipped
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
};

// Glyphs of the "icons" family.
inline constexpr char32_t kGlyphClose = 0xE711;
inline constexpr char32_t kGlyphSettings = 0xE713;
inline constexpr char32_t kGlyphPin = 0xE718;
inline constexpr char32_t kGlyphSearch = 0xE721;
inline constexpr char32_t kGlyphDelete = 0xE74D;
inline constexpr char32_t kGlyphUnpin = 0xE77A;
inline constexpr char32_t kGlyphPaste = 0xE77F;
inline constexpr char32_t kGlyphPinned = 0xE840;
inline constexpr char32_t kGlyphText = 0xE8A5;
inline constexpr char32_t kGlyphRichText = 0xE8D2;
inline constexpr char32_t kGlyphBrokenPicture = 0xEB9F;
inline constexpr char32_t kGlyphChevronDown = 0xE70D;
inline constexpr char32_t kGlyphFolder = 0xED25;
inline constexpr char32_t kGlyphNone = 0;

// One character as UTF-8 (empty for kGlyphNone).
std::string glyph_utf8(char32_t glyph);

// Faces by size: the member of that size, else the nearest larger one, else the largest; then
// ImGui::GetFont() when the set is missing.
ImFont* text_font(const Fonts* fonts, float size);
ImFont* semibold_font(const Fonts* fonts, float size);
ImFont* icon_font(const Fonts* fonts, float size);

// Paints and measures one line of text at `size` points (no wrapping, no format). Every text the
// views show goes through these or the functions below, which report it to the glyph sink
// (gui/theme/glyph_sink.hpp), so that its characters are in the atlas before the frame is shown.
ImVec2 measure_text(ImFont* font, float size, std::string_view text);
void paint_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text);
// The same, wrapped at `wrap_width` points.
ImVec2 measure_wrapped_text(ImFont* font, float size, std::string_view text, float wrap_width);
void paint_wrapped_text(ImDrawList* draw, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text,
                        float wrap_width);
// How many bytes of `text` fit on one line `width` points wide, cut only between two characters.
std::size_t fit_prefix(ImFont* font, float size, std::string_view text, float width);
// `text` cut to fit `width` between two characters, ending in "…" when cut.
std::string fit_text(ImFont* font, float size, std::string_view text, float width);
// ImGui::TextUnformatted in the current font.
void text_unformatted(std::string_view text);

// The glyph at `size` in the "icons" family, centred on the rectangle's centre.
void draw_icon_glyph(ImDrawList* draw, const Theme& theme, ImVec2 min, ImVec2 max, char32_t glyph, float size,
                     ImU32 colour);

// A clickable area of `size` at the cursor, named `id` in the current ID scope: what the
// widgets below are built on, for the pages' own controls too. It takes part in keyboard focus
// (ring around it with `ring_radius`), and `hover_text` is its tooltip while the pointer is over
// it or the keyboard focus is on it. `enabled` false: hover only, no click, no focus.
Response click_area(const Theme& theme, std::string_view id, ImVec2 size, std::string_view hover_text = {},
                    float ring_radius = 6.0f, bool enabled = true);

// `hover_text`, when given, is the button's tooltip.
Response plain_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text = {});
Response accent_button(const Theme& theme, char32_t glyph, std::string_view label, std::string_view hover_text = {});
// `hover_text` becomes the tooltip.
Response icon_button(const Theme& theme, char32_t glyph, std::string_view hover_text, float height);
Response icon_text_button(const Theme& theme, char32_t glyph, std::string_view hover_text, bool enabled);
// Full width (at least 200). A click closes the popup it is in. `highlighted` paints it as the
// keyboard's current entry.
Response menu_entry(const Theme& theme, char32_t glyph, std::string_view label, bool enabled,
                    bool highlighted = false);
Response toggle_switch(const Theme& theme, std::string_view id, bool& value);
// The option clicked this frame when it is not the selected one.
std::optional<int> segmented_choice(const Theme& theme, std::string_view id, std::span<const std::string_view> options,
                                    int selected);
// Text in one font and colour, wrapped at the window's right edge.
void wrapped_label(ImFont* font, Rgba colour, std::string_view text);
void strong_label(const Theme& theme, std::string_view text);
void weak_label(const Theme& theme, std::string_view text);
void hint_text(const Theme& theme, std::string_view text);
// The 44-point bar of the Settings and Software Update pages; true when its close button was
// clicked. A drag on the bar asks the host to move the window (take_frame_requests).
bool draw_page_header(const Theme& theme, std::string_view title);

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
void set_tooltip_bounds(ImVec2 min, ImVec2 max);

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

// What widgets ask of the host during a frame; the host reads and clears it after the frame.
struct FrameRequests {
    int repaint_after_ms = -1;  // -1: nothing asked
    bool start_window_drag = false;
};
void ask_repaint_after(int ms);
void ask_window_drag();
FrameRequests take_frame_requests();

}  // namespace tavrin::gui
