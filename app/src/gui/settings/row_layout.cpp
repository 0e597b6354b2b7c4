/*
 * Hands out a row's width from the right by moving one stored edge, and gives the sizes a caller
 * needs before drawing.
 */
#include "gui/settings/row_layout.hpp"

#include <algorithm>

#include "gui/widgets/controls.hpp"

namespace tavrin::gui {

RowLayout::RowLayout(float left, float right, float centre_y, float spacing)
    : left_(left), right_(right), centre_y_(centre_y), spacing_(spacing) {}

ImVec2 RowLayout::place(ImVec2 size) {
    // With right 500, spacing 8 and widths 44 and 30, the left edges are 456 and 418.
    if (!first_) right_ -= spacing_;
    first_ = false;
    right_ -= size.x;
    const ImVec2 at(right_, centre_y_ - size.y * 0.5f);
    ImGui::SetCursorScreenPos(at);
    return at;
}

// The sizes below follow controls.cpp; a test draws each widget and compares.
ImVec2 icon_button_size(float height) { return ImVec2(44, height); }

ImVec2 icon_text_button_size() { return ImVec2(30, 30); }

ImVec2 toggle_switch_size() { return ImVec2(44, 28); }

ImVec2 segmented_choice_size(const Theme& theme, std::span<const std::string_view> options) {
    ImFont* font = text_font(theme.fonts, 13);
    float total = 4;
    // Texts 20 and 40 wide give 4 + 52 + 64 = 120.
    for (std::string_view o : options) total += std::max(measure_text(font, 13, o).x + 24, 52.0f);
    return ImVec2(total, 30);
}

}  // namespace tavrin::gui
