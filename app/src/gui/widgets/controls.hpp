// Our own controls: buttons, menu entries, switch, segmented choice, page header, and the click
// area they are built on. Each reserves its rectangle in the current ImGui layout, asks ImGui how
// the pointer meets it, paints with the window's draw list and returns what happened. GUI thread
// only; inside a frame. Sizes are points. Labels are constants of the program; texts from data go
// through TextUnformatted-like painting, never through a format string or an id.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>

#include "gui/widgets/widget_text.hpp"

namespace tavrin::gui {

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

// A clickable area of `size` at the cursor, named `id` in the current ID scope: what the
// widgets below are built on, for the pages' own controls too. It takes part in keyboard focus
// (ring around it with `ring_radius`), and `hover_text` is its tooltip while the pointer is over
// it or the keyboard focus is on it. `enabled` false: hover only, no click, no focus.
Response click_area(const Theme& theme, std::string_view id, ImVec2 size, std::string_view hover_text = {},
                    float ring_radius = 6.0f, bool enabled = true);

// The size a button with this glyph and label takes, known before it is drawn.
ImVec2 plain_button_size(const Theme& theme, char32_t glyph, std::string_view label);
ImVec2 accent_button_size(const Theme& theme, char32_t glyph, std::string_view label);
// plain_button_width: the width plain_button gives itself, to set one against an edge.
float plain_button_width(const Theme& theme, char32_t glyph, std::string_view label);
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
// The 44-point bar of the Settings and Software Update pages; true when its close button was
// clicked. A drag on the bar asks the host to move the window (take_frame_requests).
bool draw_page_header(const Theme& theme, std::string_view title);

}  // namespace tavrin::gui
