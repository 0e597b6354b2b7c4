// The controls headless: sizes, clicks, disabled entries and the switch.
#include "gui/widgets/controls.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "gui/widgets/frame_requests.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

// Runs `body` inside one frame of a plain window at (0, 0).
template <class F>
void in_frame(testing::Gui& gui, F&& body) {
    restore_taken_keys();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(gui.io().DisplaySize);
    ImGui::Begin("##w", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
}

ImVec2 size_of(const Response& r) { return ImVec2(r.max.x - r.min.x, r.max.y - r.min.y); }

TEST(Widgets, ButtonSizes) {
    testing::Gui gui;
    const Theme theme;
    in_frame(gui, [&] {
        EXPECT_EQ(size_of(plain_button(theme, kGlyphNone, "")).x, 64);
        const Response r = plain_button(theme, kGlyphFolder, "i");
        EXPECT_EQ(size_of(r).x, 64);
        EXPECT_EQ(size_of(r).y, 32);
        EXPECT_EQ(size_of(accent_button(theme, kGlyphNone, "")).x, 80);
        const float w = measure_text(ImGui::GetFont(), 14, "A much longer label here").x;
        EXPECT_FLOAT_EQ(size_of(plain_button(theme, kGlyphNone, "A much longer label here")).x, w + 24);
        EXPECT_EQ(size_of(icon_button(theme, kGlyphSettings, "Settings", 32)).x, 44);
        EXPECT_EQ(size_of(icon_text_button(theme, kGlyphPin, "More", true)).x, 30);
        EXPECT_EQ(size_of(menu_entry(theme, kGlyphNone, "Copy", true)).y, 32);
    });
}

// A long folder name cut to its room: between two characters, never inside one, with "…" to show
// the cut, and within the room whenever "…" itself fits.
// Clicks the point in a frame pair and returns what `widget` reported in the release frame.
Response click_on(testing::Gui& gui, ImVec2 at, const std::function<Response()>& widget) {
    Response last;
    gui.io().MousePos = at;
    in_frame(gui, [&] { last = widget(); });
    gui.io().MouseDown[0] = true;
    in_frame(gui, [&] { last = widget(); });
    gui.io().MouseDown[0] = false;
    in_frame(gui, [&] { last = widget(); });
    return last;
}

TEST(Widgets, DisabledMenuEntryCannotBeClicked) {
    testing::Gui gui;
    const Theme theme;
    const ImVec2 inside(40, 24);
    EXPECT_TRUE(click_on(gui, inside, [&] { return menu_entry(theme, kGlyphPaste, "Paste", true); }).clicked);
    const Response r = click_on(gui, inside, [&] { return menu_entry(theme, kGlyphText, "Plain", false); });
    EXPECT_FALSE(r.clicked);
}

TEST(Widgets, ToggleSwitchFlipsOnTheClickFrame) {
    testing::Gui gui;
    const Theme theme;
    bool value = false;
    int changes = 0;
    click_on(gui, ImVec2(20, 20), [&] {
        Response r = toggle_switch(theme, "switch", value);
        changes += r.changed ? 1 : 0;
        return r;
    });
    EXPECT_TRUE(value);
    EXPECT_EQ(changes, 1);
    EXPECT_GE(take_frame_requests().repaint_after_ms, 0) << "the knob is still sliding";
}

TEST(Widgets, SegmentedChoiceReportsOnlyAnotherOption) {
    testing::Gui gui;
    const Theme theme;
    const std::string_view options[] = {"One", "Two"};
    std::optional<int> chosen;
    auto widget = [&] {
        if (auto c = segmented_choice(theme, "choice", options, 0)) chosen = c;
        return Response{};
    };
    // The first segment starts 2 points in and is at least 52 wide; the second follows it.
    click_on(gui, ImVec2(8 + 20, 8 + 15), widget);
    EXPECT_FALSE(chosen) << "clicking the selected option returns nothing";
    click_on(gui, ImVec2(8 + 2 + 52 + 20, 8 + 15), widget);
    EXPECT_EQ(chosen, 1);
}

TEST(Widgets, PageHeaderCloseButton) {
    testing::Gui gui;
    const Theme theme;
    bool closed = false;
    auto header = [&] {
        closed = closed || draw_page_header(theme, "Settings");
        return Response{};
    };
    click_on(gui, ImVec2(100, 20), header);
    EXPECT_FALSE(closed);
    const float right = gui.io().DisplaySize.x - 8;  // the window's padding
    click_on(gui, ImVec2(right - 20, 8 + 22), header);
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace tavrin::gui
