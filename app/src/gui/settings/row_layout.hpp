// Right-to-left placement of a row's controls: each widget is given its size first and is then
// drawn with its right edge at the row's current right edge, centred on the row's middle; the
// next one goes to its left, one item spacing apart. Plus the sizes of the shared widgets, which
// they work out inside themselves (the buttons' own are controls.hpp's). GUI thread only; inside a frame.
#pragma once

#include <span>
#include <string_view>

#include <imgui.h>

#include "gui/widgets/controls.hpp"
#include "gui/widgets/widget_text.hpp"

namespace tavrin::gui {

class RowLayout {
public:
    // The area from `left` to `right` (screen x) around the row's vertical middle `centre_y`.
    RowLayout(float left, float right, float centre_y, float spacing);

    // Moves the layout cursor so that the next widget of `size` ends at the right edge; returns
    // its top-left corner.
    ImVec2 place(ImVec2 size);
    float right() const { return right_; }
    float left() const { return left_; }
    // What is left between the row's left end and the widgets placed so far.
    float room() const { return right_ - left_; }

private:
    float left_;
    float right_;
    float centre_y_;
    float spacing_;
    bool first_ = true;
};

ImVec2 icon_button_size(float height);
ImVec2 icon_text_button_size();
ImVec2 toggle_switch_size();
ImVec2 segmented_choice_size(const Theme& theme, std::span<const std::string_view> options);

}  // namespace tavrin::gui
