// Drawing pieces of the history list shared by its view files. GUI thread only; inside a frame.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/list/list_model.hpp"
#include "ui/widgets/widgets.hpp"

namespace tavrin {

// Row geometry (points).
inline constexpr float kRowHeight = 52.0f;
inline constexpr float kHeadingHeight = 32.0f;
inline constexpr float kRowsTopSpace = 4.0f;
inline constexpr float kRecentHeadingSpace = 6.0f;

// What the rows report back for the frame.
struct RowsResult {
    std::optional<ListAction> action;  // a click on a row
    std::optional<std::string> open_menu_for;  // right-click on a row
    std::optional<ImVec2> selected_row_min;    // where the selected row was drawn (menu anchor)
    std::size_t rows_built = 0;
};

struct RowsInput {
    const ui::Theme* theme = nullptr;
    std::span<const ClipItem* const> visible;
    const ListState* state = nullptr;
    const ListInput* input = nullptr;
};

// Draws the rows inside the current (scrolling) child window; only the rows in view are built.
RowsResult draw_history_rows(const RowsInput& in);

// The content offset of row `index` from the top of the rows' content, for scrolling it into view.
float row_top(std::span<const Heading> headings, std::size_t index, float item_gap);

// Cuts `text` to fit `width` at any character, ending in "…" when cut.
std::string fit_text(ImFont* font, float size, std::string_view text, float width);

}  // namespace tavrin
