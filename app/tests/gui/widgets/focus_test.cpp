// Keyboard focus over the widget family: the reading order, Tab and Shift+Tab, the keyboard click,
// the ring and the focused widget's hover text.
#include "gui/widgets/focus.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "gui/widgets/controls.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

FocusEntry entry(ImGuiID id, float x, float y, float w, float h) {
    FocusEntry e;
    e.id = id;
    e.min = ImVec2(x, y);
    e.max = ImVec2(x + w, y + h);
    return e;
}

std::vector<ImGuiID> ids(const std::vector<FocusEntry>& entries) {
    std::vector<ImGuiID> out;
    for (const FocusEntry& e : entries) out.push_back(e.id);
    return out;
}

TEST(FocusOrder, ReadingOrder) {
    const struct {
        const char* what;
        std::vector<FocusEntry> drawn;
        std::vector<ImGuiID> order;
    } cases[] = {
        {"nothing", {}, {}},
        // A settings row places its widgets from the right: More, the count, then Fewer.
        {"a row drawn right to left reads left to right",
         {entry(1, 400, 7, 30, 30), entry(2, 320, 7, 30, 30)},
         {2, 1}},
        // A switch (28 high) and a button (32 high) centred on one row are one line.
        {"heights differ on one line", {entry(1, 300, 8, 44, 28), entry(2, 100, 6, 64, 32)}, {2, 1}},
        {"lines top to bottom, whatever the drawing order",
         {entry(1, 10, 100, 40, 30), entry(2, 200, 10, 40, 30), entry(3, 10, 10, 40, 30)},
         {3, 2, 1}},
        // The page header's close button (0..44) stands above a first row at 48.
        {"the header before the page", {entry(1, 10, 60, 40, 30), entry(2, 494, 0, 46, 44)}, {2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(reading_order(c.drawn)), c.order) << c.what;
}

TEST(FocusOrder, StepWrapsAndGoesOnFromAWidgetThatWentAway) {
    const std::vector<FocusEntry> order = {entry(1, 0, 0, 10, 10), entry(2, 20, 0, 10, 10), entry(3, 0, 40, 10, 10)};
    const struct {
        const char* what;
        ImGuiID current;
        std::optional<FocusEntry> last_seen;
        bool backwards;
        ImGuiID next;
    } cases[] = {
        {"nothing focused: the first", 0, std::nullopt, false, 1},
        {"nothing focused, backwards: the last", 0, std::nullopt, true, 3},
        {"next", 1, std::nullopt, false, 2},
        {"previous", 2, std::nullopt, true, 1},
        {"after the last, the first", 3, std::nullopt, false, 1},
        {"before the first, the last", 1, std::nullopt, true, 3},
        // "More" went disabled at 1000 items: Tab goes on from where it stood.
        {"gone: the one after its place", 9, entry(9, 40, 0, 10, 10), false, 3},
        {"gone: the one before its place", 9, entry(9, 40, 0, 10, 10), true, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(focus_step(order, c.current, c.last_seen, c.backwards), c.next) << c.what;
    EXPECT_EQ(focus_step({}, 1, std::nullopt, false), 0u);
}

// Draws `widgets` inside one frame of a plain window, bracketed as a page brackets it.
class FocusPage : public ::testing::Test {
protected:
    void frame(const std::function<void(const Theme&)>& widgets) {
        restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(gui_.io().DisplaySize);
        ImGui::Begin("##w", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        {
            const Theme theme{&light_palette(), nullptr, &focus_};
            const FocusFrame focus_frame(theme, 7);
            widgets(theme);
            space_left_ = key_pressed(kVkSpace);
        }
        draw_ = ImGui::GetWindowDrawList();
        ImGui::End();
        ImGui::Render();
    }
    // A press in one frame, the release in the next.
    void key(int vk, bool shift, const std::function<void(const Theme&)>& widgets) {
        gui_.io().KeyShift = shift;
        gui_.io().KeysDown[vk] = true;
        frame(widgets);
        gui_.io().KeysDown[vk] = false;
        gui_.io().KeyShift = false;
        frame(widgets);
    }
    void click(ImVec2 at, const std::function<void(const Theme&)>& widgets) {
        gui_.io().MousePos = at;
        frame(widgets);
        gui_.io().MouseDown[0] = true;
        frame(widgets);
        gui_.io().MouseDown[0] = false;
        frame(widgets);
    }
    // Whether a vertex in `colour` lies in the band 1..4 points outside min..max.
    bool ring_around(ImVec2 min, ImVec2 max, Rgba colour) const {
        const ImU32 c = im_col(colour);
        for (const ImDrawVert& v : draw_->VtxBuffer) {
            if (v.col != c) continue;
            const bool outside = v.pos.x < min.x || v.pos.x > max.x || v.pos.y < min.y || v.pos.y > max.y;
            const bool near = v.pos.x > min.x - 4.5f && v.pos.x < max.x + 4.5f && v.pos.y > min.y - 4.5f &&
                              v.pos.y < max.y + 4.5f;
            if (outside && near) return true;
        }
        return false;
    }

    testing::Gui gui_;
    KeyFocus focus_;
    ImDrawList* draw_ = nullptr;
    bool space_left_ = false;  // Space reached what the page draws after its widgets
};

TEST_F(FocusPage, TabMovesThroughTheClickableWidgetsAndSpaceOrEnterClicks) {
    std::vector<std::string> clicks;
    std::vector<Response> seen;
    bool on = false;
    auto widgets = [&](const Theme& theme) {
        seen.clear();
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        seen.push_back(plain_button(theme, kGlyphNone, "First"));
        ImGui::SameLine(0, 8);
        seen.push_back(icon_text_button(theme, kGlyphPin, "Off", false));  // disabled: never focused
        ImGui::SameLine(0, 8);
        seen.push_back(accent_button(theme, kGlyphNone, "Second"));
        ImGui::SetCursorScreenPos(ImVec2(20, 80));
        seen.push_back(toggle_switch(theme, "##switch", on));
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].clicked) clicks.push_back(std::to_string(i) + (seen[i].keyboard ? " key" : " pointer"));
        }
    };
    frame(widgets);
    auto focused = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].focused) out.push_back(static_cast<int>(i));
        }
        return out;
    };
    EXPECT_EQ(focused(), std::vector<int>{}) << "no ring before the keyboard is used";

    key(kVkTab, false, widgets);
    EXPECT_EQ(focused(), std::vector<int>{0});
    EXPECT_TRUE(ring_around(seen[0].min, seen[0].max, light_palette().text));
    key(kVkTab, false, widgets);
    EXPECT_EQ(focused(), std::vector<int>{2}) << "the disabled button is passed over";
    key(kVkTab, false, widgets);
    EXPECT_EQ(focused(), std::vector<int>{3});
    key(kVkTab, false, widgets);
    EXPECT_EQ(focused(), std::vector<int>{0}) << "round to the first";
    key(kVkTab, true, widgets);
    EXPECT_EQ(focused(), std::vector<int>{3}) << "Shift+Tab goes back";

    key(kVkSpace, false, widgets);
    EXPECT_TRUE(on) << "Space flips the focused switch";
    EXPECT_FALSE(space_left_) << "the press is taken from the page";
    key(kVkTab, true, widgets);
    key(kVkReturn, false, widgets);
    EXPECT_EQ(clicks, (std::vector<std::string>{"3 key", "2 key"}));
}

// A Tab pressed in a page's first frame, before any frame told where its widgets are (the window
// was just shown), moves the focus all the same.
TEST_F(FocusPage, ATabInThePagesFirstFrameIsNotLost) {
    std::vector<Response> seen;
    auto widgets = [&](const Theme& theme) {
        seen.clear();
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        seen.push_back(plain_button(theme, kGlyphNone, "First"));
        ImGui::SetCursorScreenPos(ImVec2(20, 80));
        seen.push_back(plain_button(theme, kGlyphNone, "Second"));
    };
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
        reset_focus(focus_);
        key(kVkTab, shift, widgets);
        EXPECT_TRUE(seen[shift ? 1 : 0].focused);
        EXPECT_FALSE(seen[shift ? 0 : 1].focused);
        key(kVkTab, false, widgets);
        EXPECT_TRUE(seen[shift ? 0 : 1].focused) << "the next Tab goes on from there";
    }
}

TEST_F(FocusPage, ThePointerHidesTheRingAndSpaceThenStaysThePages) {
    std::vector<Response> seen;
    auto widgets = [&](const Theme& theme) {
        seen.clear();
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        seen.push_back(plain_button(theme, kGlyphNone, "First"));
        ImGui::SameLine(0, 8);
        seen.push_back(plain_button(theme, kGlyphNone, "Second"));
        ImGui::SameLine(0, 8);
        seen.push_back(plain_button(theme, kGlyphNone, "Third"));
    };
    frame(widgets);
    key(kVkTab, false, widgets);
    ASSERT_TRUE(seen[0].focused);
    // A click on the second button: no ring, and Space is the page's again.
    click(ImVec2((seen[1].min.x + seen[1].max.x) * 0.5f, (seen[1].min.y + seen[1].max.y) * 0.5f), widgets);
    EXPECT_FALSE(seen[0].focused || seen[1].focused);
    gui_.io().KeysDown[kVkSpace] = true;
    frame(widgets);
    gui_.io().KeysDown[kVkSpace] = false;
    EXPECT_TRUE(space_left_);
    EXPECT_FALSE(seen[1].clicked);
    frame(widgets);
    // The next Tab goes on from the button the pointer pressed.
    gui_.io().MousePos = ImVec2(-100, -100);
    key(kVkTab, false, widgets);
    EXPECT_TRUE(seen[2].focused);
}

TEST_F(FocusPage, TheFocusedWidgetShowsItsHoverText) {
    auto widgets = [&](const Theme& theme) {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        icon_button(theme, kGlyphFolder, "Open the folder", 30);
        ImGui::SetCursorScreenPos(ImVec2(20, 100));
        plain_button(theme, kGlyphNone, "Plain");                 // no hover text
        ImGui::SetCursorScreenPos(ImVec2(20, 200));
        icon_button(theme, kGlyphSettings, "Settings", 30);  // its own
    };
    // The pointer rests on a button without hover text: the focused one's text shows.
    gui_.io().MousePos = ImVec2(40, 116);
    frame(widgets);
    key(kVkTab, false, widgets);
    frame(widgets);
    auto tip = testing::shown_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_GE(tip->min.y, 20 + 30) << "below the button, not over it";
    EXPECT_LT(tip->max.y, 100) << "the focused button's, not another's";
    // Over a widget with a tooltip of its own, that one shows instead.
    gui_.io().MousePos = ImVec2(40, 215);
    frame(widgets);
    frame(widgets);
    tip = testing::shown_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_GE(tip->min.y, 200 + 30);
}

// A page that scrolls the focused widget out of view (the wheel, a long page) takes its hover text
// away with it; scrolled back, the text shows again.
TEST_F(FocusPage, AFocusedWidgetScrolledOutOfViewShowsNoHoverText) {
    float scroll = 0;
    auto widgets = [&](const Theme& theme) {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        ImGui::SetNextWindowScroll(ImVec2(0, scroll));
        ImGui::BeginChild("##scrolled", ImVec2(300, 200));
        ImGui::SetCursorPos(ImVec2(20, 20));
        icon_button(theme, kGlyphFolder, "Open the folder", 30);
        ImGui::Dummy(ImVec2(10, 1000));
        ImGui::EndChild();
    };
    gui_.io().MousePos = ImVec2(440, 500);  // on nothing
    frame(widgets);
    key(kVkTab, false, widgets);
    frame(widgets);
    ASSERT_TRUE(testing::shown_tooltip()) << "the focused button's hover text";
    scroll = 400;
    frame(widgets);
    frame(widgets);
    EXPECT_FALSE(testing::shown_tooltip()) << "its button is out of view";
    EXPECT_NE(focus_.focused, 0u) << "it keeps the focus all the same";
    scroll = 0;
    frame(widgets);
    frame(widgets);
    EXPECT_TRUE(testing::shown_tooltip());
}

}  // namespace
}  // namespace tavrin::gui
