// Where tooltips go: inside the bounds, beside the widget, clear of the window's other controls.
#include "gui/widgets/tooltips.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

TEST(TooltipPosition, BelowElseAboveAlwaysInside) {
    const ImVec2 bounds_min(0, 0), bounds_max(460, 540);
    const struct {
        const char* what;
        ImVec2 anchor_min, anchor_max, size;
        ImVec2 at;
    } cases[] = {
        {"below, centred", {200, 100}, {240, 132}, {100, 30}, {170, 138}},
        {"above near the bottom", {200, 500}, {240, 532}, {100, 30}, {170, 464}},
        {"pushed in from the right edge", {420, 100}, {460, 132}, {100, 30}, {356, 138}},
        {"pushed in from the left edge", {0, 100}, {30, 132}, {100, 30}, {4, 138}},
        {"neither fits: the larger side, kept inside", {0, 20}, {460, 520}, {100, 200}, {180, 336}},
        {"wider than the room keeps its left", {200, 100}, {240, 132}, {500, 30}, {4, 138}},
    };
    for (const auto& c : cases) {
        const ImVec2 at = tooltip_position(c.anchor_min, c.anchor_max, c.size, bounds_min, bounds_max);
        EXPECT_EQ(at.x, c.at.x) << c.what;
        EXPECT_EQ(at.y, c.at.y) << c.what;
    }
}

// With the window's other controls to keep clear of: a 100 x 30 tooltip of the widget at
// 200,100..240,132 (or as given) in a 460 x 540 window.
TEST(TooltipPosition, KeepsClearOfTheOtherControls) {
    const ImVec2 size(100, 30);
    const struct {
        const char* what;
        std::vector<ScreenBox> keep_clear;
        ImVec2 at;
        ImVec2 bounds_max{460, 540};
        ImVec2 anchor_min{200, 100};
        ImVec2 anchor_max{240, 132};
    } cases[] = {
        {"nothing in the way: below", {}, {170, 138}},
        {"a control below: above", {{{150, 140}, {290, 180}}}, {170, 64}},
        {"a control below on the right: a little to the left, still below", {{{250, 136}, {400, 180}}}, {148, 138}},
        {"a strip below: past it", {{{0, 136}, {460, 150}}, {{0, 40}, {460, 98}}}, {170, 152}},
        {"no room below or above: beside it",
         {{{0, 110}, {460, 176}}, {{0, 0}, {460, 56}}},
         {70, 67},
         {460, 180},
         {20, 60},
         {64, 104}},
        {"beside it on the left when the right is taken",
         {{{0, 110}, {460, 176}}, {{0, 0}, {460, 56}}, {{344, 56}, {460, 110}}},
         {194, 67},
         {460, 180},
         {300, 60},
         {340, 104}},
        {"covered everywhere: below as without",
         {{{0, 0}, {460, 98}}, {{0, 134}, {460, 540}}, {{0, 98}, {198, 134}}, {{242, 98}, {460, 134}}},
         {170, 138}},
        {"a box that holds the anchor doesn't count", {{{0, 90}, {460, 200}}}, {170, 138}},
    };
    for (const auto& c : cases) {
        const ImVec2 at = tooltip_position(c.anchor_min, c.anchor_max, size, ImVec2(0, 0), c.bounds_max, c.keep_clear);
        EXPECT_EQ(at.x, c.at.x) << c.what;
        EXPECT_EQ(at.y, c.at.y) << c.what;
    }
}

// A window kept from input by a window of Windows' own shows no hover text: held, show_tooltip shows
// nothing for the context; the host's next bounds, or a release, free it again.
TEST(Tooltips, HeldTheyShowNothing) {
    testing::Gui gui;
    const Theme theme{&light_palette(), nullptr};
    auto frame = [&](bool held) {
        ImGui::NewFrame();
        if (held) hold_tooltips(true);
        ImGui::Begin("##w", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        show_tooltip(theme, "Move the file to the Recycle Bin (Delete)", ImVec2(200, 100), ImVec2(240, 132));
        ImGui::End();
        ImGui::Render();
        return testing::shown_tooltip().has_value();
    };
    // A tooltip window is measured, hidden, in the first frame it comes back.
    auto frames = [&](bool held) {
        frame(held);
        return frame(held);
    };
    EXPECT_TRUE(frames(false));
    EXPECT_FALSE(frame(true));
    EXPECT_FALSE(frames(false)) << "held until released or the bounds are set again";
    set_tooltip_bounds(ImVec2(0, 0), ImVec2(460, 540));
    EXPECT_TRUE(frames(false));
    hold_tooltips(true);
    hold_tooltips(false);
    EXPECT_TRUE(frames(false));
}

}  // namespace
}  // namespace tavrin::gui
