#include "gui/theme/palette.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin::gui {
namespace {

constexpr Rgba hex(std::uint32_t rgb) {
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255};
}

constexpr Palette kLight{
    .window_bg = hex(0xffffff),
    .header_bg = hex(0xf3f3f3),
    .control_bg = hex(0xffffff),
    .field_bg = hex(0xffffff),
    .border = hex(0xe3e3e3),
    .border_strong = hex(0xbdbdbd),
    .separator = hex(0xeaeaea),
    .text = hex(0x1b1b1b),
    .text_secondary = hex(0x5c5c5c),
    .text_hint = hex(0x8a8a8a),
    .accent = hex(0x1a9c78),
    .accent_strong = hex(0x136e55),
    .on_accent = hex(0xffffff),
    .accent_tint = hex(0xd3eee5),
    .hover_bg = hex(0xf0f0f0),
    .pressed_bg = hex(0xe6e6e6),
    .surface = hex(0xfafafa),
    .success = hex(0x1f8a3b),
    .warning = hex(0xc96a00),
    .error = hex(0xc42b1c),
    .shadow = Rgba{0, 0, 0, 28},
    .dark = false,
};

constexpr Palette kDark{
    .window_bg = hex(0x272727),
    .header_bg = hex(0x202020),
    .control_bg = hex(0x2d2d2d),
    .field_bg = hex(0x2f2f2f),
    .border = hex(0x383838),
    .border_strong = hex(0x5a5a5a),
    .separator = hex(0x333333),
    .text = hex(0xf3f3f3),
    .text_secondary = hex(0xc5c5c5),
    .text_hint = hex(0x8f8f8f),
    .accent = hex(0x33bd93),
    .accent_strong = hex(0x136e55),
    .on_accent = hex(0xffffff),
    .accent_tint = hex(0x1e4a3d),
    .hover_bg = hex(0x333333),
    .pressed_bg = hex(0x3c3c3c),
    .surface = hex(0x2a2a2a),
    .success = hex(0x5cc96e),
    .warning = hex(0xf2a03d),
    .error = hex(0xff7b6b),
    .shadow = Rgba{0, 0, 0, 90},
    .dark = true,
};

std::uint8_t scale_channel(std::uint8_t v, double factor) {
    const double x = std::floor(v * factor + 0.5);
    return static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0));
}

}  // namespace

const Palette& light_palette() { return kLight; }
const Palette& dark_palette() { return kDark; }

Rgba scale_rgba(Rgba c, double factor) {
    return Rgba{scale_channel(c.r, factor), scale_channel(c.g, factor), scale_channel(c.b, factor),
                scale_channel(c.a, factor)};
}

Rgba weak_fill(const Palette& p) { return p.dark ? hex(0x333333) : hex(0xfbfbfb); }

Rgba selection_fill(const Palette& p) { return scale_rgba(p.accent, p.dark ? 0.45 : 0.30); }

}  // namespace tavrin::gui
