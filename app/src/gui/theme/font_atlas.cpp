// The font faces of the views, baked with ImGui's merge mode: the first font of a family that has
// a glyph draws it.
#include "gui/theme/font_atlas.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "gui/theme/points.hpp"

namespace tavrin::ui {

namespace {

std::vector<ImWchar> to_imwchar(const std::vector<std::uint32_t>& ranges) {
    // IMGUI_USE_WCHAR32 makes ImWchar 32 bits wide; without it the planes above U+FFFF are dropped.
    static_assert(sizeof(ImWchar) == 4, "Dear ImGui must be built with IMGUI_USE_WCHAR32");
    return {ranges.begin(), ranges.end()};
}

ImFont* bake_face(ImFontAtlas& atlas, FontCatalogue& fonts, Face face, const GlyphSet& chars, const ImWchar* glyphs,
                  double scale) {
    const FaceSpec spec = face_spec(face);
    const FontSet& set = fonts.set();
    ImFont* font = nullptr;
    for (const std::string& name : set.family(spec.family)) {
        auto it = set.data.find(name);
        if (it == set.data.end() || it->second.empty()) continue;
        // A font that adds no glyph is left out: 1.86 never sets up a face whose first font gave
        // none, and the face would be unusable (an icon font before the first icon is drawn).
        const bool adds = std::any_of(chars.chars().begin(), chars.chars().end(),
                                      [&](char32_t c) { return fonts.font_has(name, c); });
        if (!adds) continue;
        ImFontConfig config;
        // The bytes live in the FontSet for the life of the GUI: no copy per face and size.
        config.FontDataOwnedByAtlas = false;
        config.MergeMode = font != nullptr;
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.PixelSnapH = false;
        void* data = const_cast<char*>(it->second.data());
        ImFont* added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(it->second.size()),
                                                   baked_font_size(spec.size_pt, scale), &config, glyphs);
        if (font == nullptr) font = added;
    }
    return font;
}

// Ignorable characters no font drew: nothing, with no width.
void add_invisible_glyphs(ImFont* font, const GlyphSet& glyphs) {
    bool added = false;
    for (char32_t c : glyphs.chars()) {
        if (!is_default_ignorable(c) || font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) continue;
        font->AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        added = true;
    }
    if (added) font->BuildLookupTable();
}

}  // namespace

Fonts build_font_atlas(ImFontAtlas& atlas, FontCatalogue& fonts, const FaceGlyphs& glyphs, double scale,
                       AtlasRanges& ranges) {
    atlas.Clear();
    for (std::size_t i = 0; i < kFaceCount; ++i) ranges.faces[i] = to_imwchar(glyphs[i].ranges());
    Fonts f;
    // The first face added is ImGui's default: ordinary text at 13 points.
    constexpr auto kText13 = static_cast<std::size_t>(Face::Text13);
    f.text13 = bake_face(atlas, fonts, Face::Text13, glyphs[kText13], ranges.faces[kText13].data(), scale);
    if (f.text13 == nullptr) {
        ImFontConfig config;
        config.SizePixels = baked_font_size(13, scale);
        atlas.AddFontDefault(&config);
        atlas.Build();
        return f;
    }
    for (std::size_t i = 0; i < kFaceCount; ++i) {
        const Face face = static_cast<Face>(i);
        if (face != Face::Text13) f[face] = bake_face(atlas, fonts, face, glyphs[i], ranges.faces[i].data(), scale);
    }
    atlas.Build();
    for (std::size_t i = 0; i < kFaceCount; ++i) {
        ImFont*& font = f[static_cast<Face>(i)];
        if (font == nullptr) continue;
        // Should the rasteriser find none of the glyphs its character map promised, the face was
        // never set up: the views then use another.
        if (!font->IsLoaded()) {
            font = nullptr;
            continue;
        }
        add_invisible_glyphs(font, glyphs[i]);
    }
    return f;
}

bool grant_wanted_glyphs(GlyphSink& sink, FontCatalogue& fonts, FaceGlyphs& glyphs) {
    bool grew = false;
    for (const WantedGlyph& w : sink.take_wanted()) {
        GlyphSet& face = glyphs[static_cast<std::size_t>(w.face)];
        // Baked already and still missing (the rasteriser disagreed with the character map):
        // asking again would rebuild the atlas every frame.
        const bool tried = face.has(w.c);
        if (!tried && (fonts.cover(face_spec(w.face).family, w.c) || is_default_ignorable(w.c))) {
            grew = face.add(w.c) || grew;
        } else {
            sink.give_up(w);
        }
    }
    return grew;
}

std::size_t atlas_texture_bytes(const ImFontAtlas& atlas) {
    return static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight) * 4;
}

}  // namespace tavrin::ui
