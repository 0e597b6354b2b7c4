// Text of the widget family: the faces by size, the glyphs of the "icons" family, measuring,
// painting and cutting one line or a wrapped text, and the labels. GUI thread only; inside a frame.
// Sizes are points. Texts from data go through TextUnformatted-like painting, never through a
// format string or an id.
#pragma once

#include <cstddef>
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
inline constexpr char32_t kGlyphPause = 0xE769;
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

// Text in one font and colour, wrapped at the window's right edge.
void wrapped_label(ImFont* font, Rgba colour, std::string_view text);
void strong_label(const Theme& theme, std::string_view text);
void weak_label(const Theme& theme, std::string_view text);
void hint_text(const Theme& theme, std::string_view text);

}  // namespace tavrin::gui
