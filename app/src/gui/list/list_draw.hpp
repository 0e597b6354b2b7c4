// Drawing pieces of the history list shared by its view files. GUI thread only; inside a frame.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "gui/list/list_model.hpp"
#include "gui/widgets/widget_text.hpp"

namespace tavrin::gui {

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
    const Theme* theme = nullptr;
    std::span<const ClipItem* const> visible;
    const ListState* state = nullptr;
    const ListInput* input = nullptr;
};

// Draws the rows inside the current (scrolling) child window; only the rows in view are built.
RowsResult draw_history_rows(const RowsInput& in);

// The content offset of row `index` from the top of the rows' content, for scrolling it into view.
float row_top(std::span<const Heading> headings, std::size_t index, float item_gap);

// The footer's two pieces in a footer `width` points wide (offsets from its left edge): the
// status text 14 points in and the key hint ending 16 points before the right edge. When the two
// would come closer than 16 points, or the text has more than one line ("\n" between problems),
// the hint steps aside and the text has the footer to itself: each of its lines wraps, and what
// `max_lines` can't hold is cut with "…" at the end of the last one.
// Between two problems of the text, this much room tells them apart.
inline constexpr float kFooterProblemGap = 4.0f;
struct FooterPieces {
    std::vector<std::string> lines;  // the status text, as drawn
    std::vector<bool> begins_problem;  // per line: it begins a problem other than the first
    bool cut = false;                // the text had to be shortened
    float text_left = 0;
    float text_right = 0;            // the longest line's end
    bool hint = true;                // the key hint is shown
    float hint_left = 0;
    float hint_right = 0;
};
FooterPieces footer_pieces(ImFont* font, float size, std::string_view text, std::string_view hint, float width,
                           std::size_t max_lines = 2);

}  // namespace tavrin::gui
