// The toolkit's side of the theme: the light and the dark ImGuiStyle built from the palettes, and
// palette colours in ImGui's colour format. GUI thread only (the styles are plain values).
#pragma once

#include <imgui.h>

#include "gui/theme/palette.hpp"

namespace tavrin::gui {

// ImGui blends straight alpha; the palette is premultiplied: colour channels are divided back.
ImU32 im_col(Rgba c);
ImVec4 im_vec4(Rgba c);

// Rewrites `style` as the theme's style: ImGui's stock light or dark style with our spacing,
// rounding, scroll bars and colours on top. Sizes are points (the host scales the frame).
void apply_theme_style(ImGuiStyle& style, bool dark);

// Per-frame colour of a scroll bar handle: hidden unless the pointer is over the scroll area,
// stronger over the bar itself.
inline constexpr float kScrollbarGrabIdleAlpha = 0.0f;
inline constexpr float kScrollbarGrabAreaAlpha = 0.6f;
inline constexpr float kScrollbarGrabBarAlpha = 1.0f;

}  // namespace tavrin::gui
