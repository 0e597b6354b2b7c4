// The font faces of the views, baked with ImGui's merge mode: the first font of a family that has
// a glyph draws it.
#include "gui/theme/font_atlas.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "gui/theme/points.hpp"

namespace tavrin::gui {

namespace {

// FreeType's light hinting fits glyphs to the pixel grid only up and down, as Windows' own text:
// crisp stems and baselines, the letters' own widths. GlyphFace (gui/theme/font_face.hpp) loads
// glyphs with the same flags to tell their boxes.
constexpr unsigned kBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;

// A font given to the atlas, and how, for trying it alone when the build fails.
struct AddedFont {
    std::string name;
    float size_px;
    const ImWchar* glyphs;
    bool colour;
};

ImFontConfig font_config(bool colour) {
    ImFontConfig config;
    // The bytes live in the FontSet for the life of the GUI; 1.86 copies font data it doesn't own
    // for each face and size, and the copies go once the atlas is built.
    config.FontDataOwnedByAtlas = false;
    config.PixelSnapH = false;
    config.FontBuilderFlags = kBuilderFlags | (colour ? ImGuiFreeTypeBuilderFlags_LoadColor : 0);
    return config;
}

ImFont* add_font_data(ImFontAtlas& atlas, const std::string& bytes, float size_px, ImFontConfig config,
                      const ImWchar* glyphs) {
    void* data = const_cast<char*>(bytes.data());
    return atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size_px, &config, glyphs);
}

// Sorted characters as ImGui's ranges, kept in `ranges` for as long as the atlas needs them.
const ImWchar* keep_ranges(const std::vector<char32_t>& chars, AtlasRanges& ranges) {
    // IMGUI_USE_WCHAR32 makes ImWchar 32 bits wide; without it the planes above U+FFFF are dropped.
    static_assert(sizeof(ImWchar) == 4, "Dear ImGui must be built with IMGUI_USE_WCHAR32");
    const std::vector<std::uint32_t> pairs = glyph_ranges(chars);
    return ranges.lists.emplace_back(pairs.begin(), pairs.end()).data();
}

// A face whose every character waits for a late check (or read) still needs a font to hold their blanks:
// ImGui's own, with nothing but its space.
ImFont* add_blank_face(ImFontAtlas& atlas, float size_px) {
    static const ImWchar kSpaceOnly[] = {0x20, 0x20, 0};
    ImFontConfig config;
    config.SizePixels = size_px;
    config.GlyphRanges = kSpaceOnly;
    return atlas.AddFontDefault(&config);
}

// Each character of the face from the first font of its family that draws it, in colour or not, as
// the builder would draw it (FontCatalogue::glyph_draws); a character no font draws is left out. A
// font that draws none is left out too: 1.86 never sets up a face whose first font gave none. A
// character whose font's check (or read) is late goes to `late`: no later font draws it meanwhile.
ImFont* bake_face(ImFontAtlas& atlas, FontCatalogue& fonts, Face face, const GlyphSet& chars, double scale,
                  AtlasRanges& ranges, std::vector<AddedFont>& added, std::vector<char32_t>& late) {
    const FaceSpec spec = face_spec(face);
    const float size_px = baked_font_size(spec.size_pt, scale);
    const int pixel_height = static_cast<int>(size_px);  // the builder bakes at whole pixels
    std::vector<char32_t> left(chars.chars().begin(), chars.chars().end());
    ImFont* font = nullptr;
    const FontSet& set = fonts.set();
    for (const std::string& name : set.family(spec.family)) {
        auto it = set.data.find(name);
        if (it == set.data.end() || !it->second || it->second->empty() || left.empty()) continue;
        std::vector<char32_t> drawn[2];  // as outlines, in colour
        std::vector<char32_t> still_left;
        const std::vector<std::optional<GlyphDraw>> draws = fonts.glyph_draws(name, left, pixel_height);
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!draws[i]) {
                late.push_back(left[i]);
            } else if (*draws[i] == GlyphDraw::None) {
                still_left.push_back(left[i]);
            } else {
                drawn[*draws[i] == GlyphDraw::Colour ? 1 : 0].push_back(left[i]);
            }
        }
        left = std::move(still_left);
        for (const bool colour : {false, true}) {
            if (drawn[colour].empty()) continue;
            const ImWchar* glyphs = keep_ranges(drawn[colour], ranges);
            ImFontConfig config = font_config(colour);
            config.MergeMode = font != nullptr;
            ImFont* font_added = add_font_data(atlas, *it->second, size_px, config, glyphs);
            if (font == nullptr) font = font_added;
            if (std::none_of(added.begin(), added.end(),
                             [&](const AddedFont& a) { return a.name == name && a.colour == colour; }))
                added.push_back({name, size_px, glyphs, colour});
        }
    }
    if (font == nullptr && !late.empty()) font = add_blank_face(atlas, size_px);
    return font;
}

// Whether the builder builds an atlas of this font alone: the one that fails alone is the one that
// made the whole build fail.
bool builds_alone(const ImFontAtlas& like, FontCatalogue& fonts, const AddedFont& font) {
    auto it = fonts.set().data.find(font.name);
    if (it == fonts.set().data.end() || !it->second) return false;
    ImFontAtlas trial;
    trial.FontBuilderIO = like.FontBuilderIO;
    trial.FontBuilderFlags = like.FontBuilderFlags;
    add_font_data(trial, *it->second, font.size_px, font_config(font.colour), font.glyphs);
    return trial.Build();
}

// Ignorable characters no font drew: nothing, with no width. Characters whose font is late:
// nothing for now, half the size wide, never the mark of a missing character.
void add_blank_glyphs(ImFont* font, const GlyphSet& glyphs, const std::vector<char32_t>& late) {
    bool added = false;
    const auto blank = [&](char32_t c, float advance) {
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) return;
        font->AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, advance);
        added = true;
    };
    for (char32_t c : late) blank(c, font->FontSize * 0.5f);
    for (char32_t c : glyphs.chars()) {
        if (is_default_ignorable(c)) blank(c, 0);
    }
    if (added) font->BuildLookupTable();
}

// ImGui's own font, the last resort; the atlas stays unbuilt when even that fails.
void build_default_font(ImFontAtlas& atlas, double scale) {
    atlas.Clear();
    ImFontConfig config;
    config.SizePixels = baked_font_size(13, scale);
    atlas.AddFontDefault(&config);
    if (!atlas.Build()) atlas.Clear();
}

}  // namespace

Fonts build_font_atlas(ImFontAtlas& atlas, FontCatalogue& fonts, const FaceGlyphs& glyphs, double scale,
                       AtlasRanges& ranges) {
    constexpr auto kText13 = static_cast<std::size_t>(Face::Text13);
    // Each failed build drops the fonts that fail alone and tries again, so this ends.
    for (;;) {
        atlas.Clear();
        ranges.lists.clear();
        Fonts f;
        std::vector<AddedFont> added;
        std::array<std::vector<char32_t>, kFaceCount> late;
        // The first face added is ImGui's default: ordinary text at 13 points.
        f.text13 = bake_face(atlas, fonts, Face::Text13, glyphs[kText13], scale, ranges, added, late[kText13]);
        if (f.text13 == nullptr) {
            build_default_font(atlas, scale);
            return {};
        }
        for (std::size_t i = 0; i < kFaceCount; ++i) {
            const Face face = static_cast<Face>(i);
            if (face != Face::Text13) f[face] = bake_face(atlas, fonts, face, glyphs[i], scale, ranges, added, late[i]);
        }
        if (!atlas.Build()) {
            // Never drawn on: built again without the font that failed. When none fails alone (the
            // build ran out of memory), ImGui's own font stands in this time.
            bool refused = false;
            for (const AddedFont& font : added) {
                if (builds_alone(atlas, fonts, font)) continue;
                fonts.refuse(font.name);
                refused = true;
            }
            if (refused) continue;
            build_default_font(atlas, scale);
            return {};
        }
        for (std::size_t i = 0; i < kFaceCount; ++i) {
            ImFont*& font = f[static_cast<Face>(i)];
            if (font == nullptr) continue;
            // Should the rasteriser find none of the glyphs the character map promised, the face was
            // never set up: the views then use another.
            if (!font->IsLoaded()) {
                font = nullptr;
                continue;
            }
            add_blank_glyphs(font, glyphs[i], late[i]);
        }
        // The fonts' copies, the ranges and the sizes were for the build only.
        atlas.ClearInputData();
        return f;
    }
}

bool grant_wanted_glyphs(GlyphSink& sink, FontCatalogue& fonts, FaceGlyphs& glyphs) {
    bool grew = false;
    // Searches of the fonts folders take time: what is left when it is up waits for the next round.
    const std::int64_t until = fonts.now_ms() + kFontSearchBudgetMs;
    for (const WantedGlyph& w : sink.take_wanted()) {
        if (fonts.now_ms() >= until) {
            sink.keep_wanted(w);
            continue;
        }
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

}  // namespace tavrin::gui
