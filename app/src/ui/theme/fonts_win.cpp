// The font faces of the views, baked with ImGui's merge mode: the first font of a family that has
// a glyph draws it.
#include <imgui.h>

#include <string>

#include "ui/host/points.hpp"
#include "ui/theme/font_atlas_win.hpp"

namespace tavrin::ui {

namespace {

std::vector<ImWchar> to_imwchar(const std::vector<std::uint32_t>& ranges) {
    // IMGUI_USE_WCHAR32 makes ImWchar 32 bits wide; without it the planes above U+FFFF are dropped.
    static_assert(sizeof(ImWchar) == 4, "Dear ImGui must be built with IMGUI_USE_WCHAR32");
    return {ranges.begin(), ranges.end()};
}

struct Baker {
    ImFontAtlas& atlas;
    const FontSet& set;
    const AtlasRanges& ranges;
    double scale;

    ImFont* face(std::string_view family, float size_pt) {
        const auto& names = set.family(family);
        ImFont* font = nullptr;
        for (const std::string& name : names) {
            auto it = set.data.find(name);
            if (it == set.data.end() || it->second.empty()) continue;
            ImFontConfig config;
            // The bytes live in the FontSet for the life of the GUI: no copy per face and size.
            config.FontDataOwnedByAtlas = false;
            config.MergeMode = font != nullptr;
            config.OversampleH = 2;
            config.OversampleV = 1;
            config.PixelSnapH = false;
            const ImWchar* glyphs = name == "icons" ? ranges.icons.data() : ranges.text.data();
            void* data = const_cast<char*>(it->second.data());
            ImFont* added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(it->second.size()),
                                                       baked_font_size(size_pt, scale), &config, glyphs);
            if (font == nullptr) font = added;
        }
        return font;
    }
};

}  // namespace

Fonts build_font_atlas(ImFontAtlas& atlas, const FontSet& set, const GlyphSet& glyphs, double scale,
                       AtlasRanges& ranges) {
    atlas.Clear();
    ranges.text = to_imwchar(glyphs.ranges());
    ranges.icons = to_imwchar(icon_ranges());
    Baker b{atlas, set, ranges, scale};
    Fonts f;
    // The first face added is ImGui's default: ordinary text at 13 points.
    f.text13 = b.face(kFamilyProportional, 13);
    if (f.text13 == nullptr) {
        ImFontConfig config;
        config.SizePixels = baked_font_size(13, scale);
        atlas.AddFontDefault(&config);
        atlas.Build();
        return f;
    }
    f.text12 = b.face(kFamilyProportional, 12);
    f.text14 = b.face(kFamilyProportional, 14);
    f.semibold12 = b.face(kFamilySemibold, 12);
    f.semibold13 = b.face(kFamilySemibold, 13);
    f.semibold14 = b.face(kFamilySemibold, 14);
    f.semibold15 = b.face(kFamilySemibold, 15);
    f.semibold18 = b.face(kFamilySemibold, 18);
    f.semibold20 = b.face(kFamilySemibold, 20);
    f.mono13 = b.face(kFamilyMonospace, 13);
    f.icons11 = b.face(kFamilyIcons, 11);
    f.icons13 = b.face(kFamilyIcons, 13);
    f.icons14 = b.face(kFamilyIcons, 14);
    f.icons16 = b.face(kFamilyIcons, 16);
    f.icons18 = b.face(kFamilyIcons, 18);
    f.icons28 = b.face(kFamilyIcons, 28);
    atlas.Build();
    return f;
}

std::size_t atlas_texture_bytes(const ImFontAtlas& atlas) {
    return static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight) * 4;
}

}  // namespace tavrin::ui
