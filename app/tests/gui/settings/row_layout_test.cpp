// The right-to-left row layout: widget sizes agree with what the widgets take, and widgets are
// placed from the right edge leftwards one spacing apart.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "gui/settings/row_layout.hpp"
#include "gui/widgets/controls.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

// Draws real widgets inside an ImGui frame and compares the room each takes with the size worked
// out for it, then checks the points a RowLayout hands out. A size case passes through frame(),
// which opens a window and runs the case; the case calls measured(), which pairs the expected size
// with the one read back. measured() reads the current window, so it has to run between Begin and
// End.
class RowLayoutTest : public ::testing::Test {
protected:
    // The expected size and the room the widget took in the layout.
    template <class F>
    static std::pair<ImVec2, ImVec2> measured(ImVec2 expected, F draw) {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        draw();
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        // Once an item is laid out, ImGui's cursor is already on the next line; the previous
        // line's end and height still tell what the item took. A widget from x 8 to x 38 gives 38
        // - 8 = 30.
        return {expected, ImVec2(window->DC.CursorPosPrevLine.x - start.x, window->DC.PrevLineSize.y)};
    }
    std::pair<ImVec2, ImVec2> frame(const std::function<std::pair<ImVec2, ImVec2>()>& body) {
        ImGui::NewFrame();
        ImGui::Begin("##t", nullptr, ImGuiWindowFlags_NoDecoration);
        // The body runs before End, while the window it measures is still the current one.
        const auto result = body();
        ImGui::End();
        ImGui::Render();
        return result;
    }
    testing::Gui gui_;
    Theme theme_;
};

TEST_F(RowLayoutTest, SizesMatchTheWidgets) {
    static constexpr std::array<std::string_view, 2> kOptions{"At the pointer", "Center of the screen"};
    bool value = false;
    // Each case: the size worked out ahead, and the widget; both inside the same frame.
    const std::function<std::pair<ImVec2, ImVec2>()> cases[] = {
        [&] { return measured(plain_button_size(theme_, kGlyphNone, "Change\u2026"), [&] { plain_button(theme_, kGlyphNone, "Change\u2026"); }); },
        [&] { return measured(plain_button_size(theme_, kGlyphFolder, "Open"), [&] { plain_button(theme_, kGlyphFolder, "Open"); }); },
        [&] {
            return measured(accent_button_size(theme_, kGlyphNone, "Restart to Update"),
                            [&] { accent_button(theme_, kGlyphNone, "Restart to Update"); });
        },
        [&] { return measured(icon_button_size(30), [&] { icon_button(theme_, kGlyphFolder, "Open the folder", 30); }); },
        [&] { return measured(icon_text_button_size(), [&] { icon_text_button(theme_, 0xE710, "More", true); }); },
        [&] { return measured(toggle_switch_size(), [&] { toggle_switch(theme_, "##t", value); }); },
        [&] {
            return measured(segmented_choice_size(theme_, kOptions), [&] { segmented_choice(theme_, "##c", kOptions, 0); });
        },
    };
    // A frame per case puts each widget first in its window, so the line height read back is its
    // own and not a taller neighbour's.
    for (const auto& c : cases) {
        const auto [expected, got] = frame(c);
        EXPECT_FLOAT_EQ(got.x, expected.x);
        EXPECT_FLOAT_EQ(got.y, expected.y);
    }
}

TEST_F(RowLayoutTest, PlacesFromTheRightEdge) {
    ImGui::NewFrame();
    ImGui::Begin("##t", nullptr, ImGuiWindowFlags_NoDecoration);
    // The row runs from x 10 to x 300 around the middle line y 50, with spacing 8.
    RowLayout row(10, 300, 50, 8);
    const ImVec2 first = row.place(ImVec2(30, 30));
    const ImVec2 second = row.place(ImVec2(48, 20));
    EXPECT_FLOAT_EQ(first.x, 270);
    // Centred on the middle line: 50 - 30 / 2 = 35, and 50 - 20 / 2 = 40 for the second.
    EXPECT_FLOAT_EQ(first.y, 35);
    EXPECT_FLOAT_EQ(second.x, 270 - 8 - 48);
    EXPECT_FLOAT_EQ(second.y, 40);
    // The room left is 214 - 10 = 204; the spacing before a third widget isn't taken off yet.
    EXPECT_FLOAT_EQ(row.room(), 270 - 8 - 48 - 10);
    // Placing moves ImGui's cursor too, so a widget drawn next lands on the returned point.
    EXPECT_FLOAT_EQ(ImGui::GetCursorScreenPos().x, second.x);
    ImGui::End();
    ImGui::Render();
}

}  // namespace
}  // namespace tavrin::gui
