/*
 * Ties each Face to its family and size and to the ImFont stored for it. face_spec and the
 * non-const operator[] are separate switches over the same enum, so a new Face needs a case in
 * each, besides its member in Fonts. face_of goes the other way, from a font to its face, by
 * trying the faces in turn through operator[].
 */
#include "gui/theme/fonts.hpp"

#include "gui/theme/font_set.hpp"

namespace tavrin::gui {

FaceSpec face_spec(Face face) {
    switch (face) {
        case Face::Text12: return {kFamilyProportional, 12};
        case Face::Text13: return {kFamilyProportional, 13};
        case Face::Text14: return {kFamilyProportional, 14};
        case Face::Semibold12: return {kFamilySemibold, 12};
        case Face::Semibold13: return {kFamilySemibold, 13};
        case Face::Semibold14: return {kFamilySemibold, 14};
        case Face::Semibold15: return {kFamilySemibold, 15};
        case Face::Semibold18: return {kFamilySemibold, 18};
        case Face::Semibold20: return {kFamilySemibold, 20};
        case Face::Mono13: return {kFamilyMonospace, 13};
        case Face::Icons11: return {kFamilyIcons, 11};
        case Face::Icons13: return {kFamilyIcons, 13};
        case Face::Icons14: return {kFamilyIcons, 14};
        case Face::Icons16: return {kFamilyIcons, 16};
        case Face::Icons18: return {kFamilyIcons, 18};
        case Face::Icons28: return {kFamilyIcons, 28};
        case Face::Count: break;
    }
    // Reached by Face::Count and by values outside the enum, which get the same spec as Text13.
    return {kFamilyProportional, 13};
}

ImFont*& Fonts::operator[](Face face) {
    switch (face) {
        case Face::Text12: return text12;
        case Face::Text14: return text14;
        case Face::Semibold12: return semibold12;
        case Face::Semibold13: return semibold13;
        case Face::Semibold14: return semibold14;
        case Face::Semibold15: return semibold15;
        case Face::Semibold18: return semibold18;
        case Face::Semibold20: return semibold20;
        case Face::Mono13: return mono13;
        case Face::Icons11: return icons11;
        case Face::Icons13: return icons13;
        case Face::Icons14: return icons14;
        case Face::Icons16: return icons16;
        case Face::Icons18: return icons18;
        case Face::Icons28: return icons28;
        case Face::Text13:
        case Face::Count: break;
    }
    // Face::Count lands here too, so a write through it would replace the Text13 font.
    return text13;
}

std::optional<Face> Fonts::face_of(const ImFont* font) const {
    // Missing faces are null members, so a null font would otherwise match the first missing one.
    if (font == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < kFaceCount; ++i) {
        // The enum runs from 0 without gaps, so each index below kFaceCount is a face, and Count
        // itself is never tried.
        const Face face = static_cast<Face>(i);
        if ((*this)[face] == font) return face;
    }
    return std::nullopt;
}

}  // namespace tavrin::gui
