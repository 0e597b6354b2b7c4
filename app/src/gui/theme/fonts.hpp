// The faces the views draw with, one ImFont per family and size. The host fills it when it builds
// the font atlas (and again after a DPI change or when new characters arrive); views only read it.
// GUI thread only.
//
// Sizes are points: the host bakes each face at size x scale and sets FontGlobalScale to the
// inverse, so a view passes the size as written (AddText(font, 14.0f, ...)). A null member means
// the face is missing; the views then draw with ImGui::GetFont().
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

struct ImFont;

namespace tavrin::gui {

// Every face of the atlas, in the order it is baked (the first is ImGui's default font).
enum class Face : std::size_t {
    Text13, Text12, Text14,
    Semibold12, Semibold13, Semibold14, Semibold15, Semibold18, Semibold20,
    Mono13,
    Icons11, Icons13, Icons14, Icons16, Icons18, Icons28,
    Count
};
inline constexpr std::size_t kFaceCount = static_cast<std::size_t>(Face::Count);

struct FaceSpec {
    std::string_view family;  // a family of the font set (gui/theme/font_set.hpp)
    float size_pt;
};
FaceSpec face_spec(Face face);

struct Fonts {
    // Proportional family ("text", then "symbols").
    ImFont* text12 = nullptr;
    ImFont* text13 = nullptr;
    ImFont* text14 = nullptr;
    // "semibold" family (regular faces stand in when no semibold file exists).
    ImFont* semibold12 = nullptr;
    ImFont* semibold13 = nullptr;
    ImFont* semibold14 = nullptr;
    ImFont* semibold15 = nullptr;
    ImFont* semibold18 = nullptr;
    ImFont* semibold20 = nullptr;
    // Monospace family.
    ImFont* mono13 = nullptr;
    // "icons" family: private-use glyphs, then the proportional faces as fall-backs.
    ImFont* icons11 = nullptr;
    ImFont* icons13 = nullptr;
    ImFont* icons14 = nullptr;
    ImFont* icons16 = nullptr;
    ImFont* icons18 = nullptr;
    ImFont* icons28 = nullptr;

    ImFont*& operator[](Face face);
    ImFont* operator[](Face face) const { return const_cast<Fonts&>(*this)[face]; }
    // Which face a font is; none for a font of no face (ImGui's own default).
    std::optional<Face> face_of(const ImFont* font) const;
};

}  // namespace tavrin::gui
