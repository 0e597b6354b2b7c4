// Bakes the font set into one ImGui context's atlas at the window's scale. Each context has its
// own atlas: with a shared one, each OpenGL backend uploads its own copy and overwrites TexID, and
// shutting either down leaves the other with a dead texture. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "ui/theme/font_set.hpp"
#include "ui/theme/fonts.hpp"

struct ImFontAtlas;

namespace tavrin::ui {

// What the atlas points into: ImGui keeps the range pointers until the atlas is cleared.
struct AtlasRanges {
    std::vector<ImWchar> text;
    std::vector<ImWchar> icons;
};

// Clears the atlas and adds every face of gview's Fonts at size x scale; the font bytes stay owned
// by `set`, which must outlive the atlas. Builds the atlas. With no font at all ImGui's own
// default font stands in.
Fonts build_font_atlas(ImFontAtlas& atlas, const FontSet& set, const GlyphSet& glyphs, double scale,
                       AtlasRanges& ranges);

// Bytes of the atlas texture (RGBA) once built.
std::size_t atlas_texture_bytes(const ImFontAtlas& atlas);

}  // namespace tavrin::ui
