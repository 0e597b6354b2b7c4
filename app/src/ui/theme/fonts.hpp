// The faces the views draw with, one ImFont per family and size. The host fills it when it builds
// the font atlas (and again after a DPI change); views only read it. GUI thread only.
//
// Sizes are points: the host bakes each face at size x scale and sets FontGlobalScale to the
// inverse, so a view passes the size as written (AddText(font, 14.0f, ...)). A null member means
// the face is missing; the views then draw with ImGui::GetFont().
#pragma once

struct ImFont;

namespace tavrin {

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
};

}  // namespace tavrin
