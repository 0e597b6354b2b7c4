// The two colour tables of the light and the dark theme. Every drawing routine of our own takes
// its colours from the table of the theme in effect. Pure data, any thread.
#pragma once

#include <cstdint>

namespace tavrin::gui {

// 8-bit RGBA, alpha premultiplied (the toolkit's colour format).
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(Rgba, Rgba) = default;
};

struct Palette {
    Rgba window_bg;
    Rgba header_bg;
    Rgba control_bg;
    Rgba field_bg;
    Rgba border;
    Rgba border_strong;
    Rgba separator;
    Rgba text;
    Rgba text_secondary;
    Rgba text_hint;
    Rgba accent;
    Rgba accent_strong;
    Rgba on_accent;
    Rgba accent_tint;
    Rgba hover_bg;
    Rgba pressed_bg;
    Rgba surface;
    Rgba success;
    Rgba warning;
    Rgba error;
    Rgba shadow;
    bool dark = false;

    friend bool operator==(const Palette&, const Palette&) = default;
};

const Palette& light_palette();
const Palette& dark_palette();
inline const Palette& palette_for(bool dark) { return dark ? dark_palette() : light_palette(); }

// Every channel (alpha included) times `factor`, rounded to the nearest and cut to 0..255.
Rgba scale_rgba(Rgba c, double factor);

// The resting weak fill of the toolkit's own buttons: #fbfbfb light, #333333 dark.
Rgba weak_fill(const Palette& p);

// The text selection fill: `accent` scaled by 0.30 (light) or 0.45 (dark).
Rgba selection_fill(const Palette& p);

}  // namespace tavrin::gui
