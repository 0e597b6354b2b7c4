// Bakes the font set into one ImGui context's atlas at the window's scale. Each face bakes only the
// characters drawn with it so far (its GlyphSet), from the fonts of its family in order: the first
// font with a glyph draws it. Each context has its own atlas: with a shared one, each OpenGL
// backend uploads its own copy and overwrites TexID, and shutting either down leaves the other with
// a dead texture. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include <imgui.h>

#include "gui/theme/font_fallback.hpp"
#include "gui/theme/font_set.hpp"
#include "gui/theme/fonts.hpp"
#include "gui/theme/glyph_sink.hpp"

namespace tavrin::gui {

using FaceGlyphs = std::array<GlyphSet, kFaceCount>;

// What the atlas points into: ImGui keeps the range pointers until the atlas is cleared. One list of
// characters for each font of each face (a deque: lists added never move the others).
struct AtlasRanges {
    std::deque<std::vector<ImWchar>> lists;
};

// Clears the atlas and adds every face at size x scale with its characters; the font bytes stay
// owned by `fonts`, which must outlive the atlas. Builds the atlas with FreeType. Each character
// comes from the first font of the face's family that draws it as the builder would
// (FontCatalogue::glyph_draws): in colour from a fall-back found for an emoji, when its layers are
// few and near; never a glyph whose box is out of all proportion to the size, nor one of a font whose
// glyphs cost too much to tell (gui/theme/glyph_checks.hpp), nor one not told yet, so the builder's
// own loads of them on the GUI thread stay within what they cost the check. A character whose font's
// check is late, or whose font's read was, is drawn as a blank half the size wide until the atlas is
// built again once it has ended or the font is read (never as the fallback mark, nor from a later
// font; a face with nothing else is ImGui's own font's space). A default-ignorable character (a
// variation selector, a zero-width joiner) that no font has becomes an empty glyph rather than the
// fallback mark. A build that fails is made again without the font that fails alone, which `fonts`
// refuses from then on. With no font at all, or when the build fails with every font fine alone,
// ImGui's own font stands in and every face is null; should even that fail, the atlas is left
// unbuilt (atlas.IsBuilt()) and must not be drawn with.
Fonts build_font_atlas(ImFontAtlas& atlas, FontCatalogue& fonts, const FaceGlyphs& glyphs, double scale,
                       AtlasRanges& ranges);

// Gives each face the characters the sink wanted that its family can draw, finding fall-back fonts
// as needed (default-ignorable ones are granted anyway, as empty glyphs); the sink gives up on the
// rest. Looks for kFontSearchBudgetMs at most on the clock of the retries (FontCatalogue::now_ms):
// the sink keeps what is left for the next call. True when a face gained a character: the atlas
// must be built again.
bool grant_wanted_glyphs(GlyphSink& sink, FontCatalogue& fonts, FaceGlyphs& glyphs);

// Bytes of the atlas texture (RGBA) once built.
std::size_t atlas_texture_bytes(const ImFontAtlas& atlas);

}  // namespace tavrin::gui
