#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gui/preview/preview_page.hpp"
#include "gui/widgets/focus.hpp"
#include "gui/widgets/tooltips.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui::preview {
namespace {

using namespace std::chrono_literals;

// The page drawn headless in a full-display window, as the Preview window draws it.
class PageGui {
public:
    explicit PageGui(ImVec2 size, float scale = 1.0f) {
        gui_.io().DisplaySize = size;
        gui_.io().DisplayFramebufferScale = ImVec2(scale, scale);
    }
    ImGuiIO& io() { return gui_.io(); }

    PageOutput frame(const PageInput& in, std::optional<PreviewStatus>& status, std::optional<bool>& resume,
                     KeyOutcome* keys = nullptr) {
        gui::restore_taken_keys();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##preview", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                               ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        PageOutput out = preview_content(in, status, resume);
        if (keys) *keys = resolve_preview_keys(out.action, read_preview_keys());
        ImGui::End();
        ImGui::Render();
        return out;
    }

    // Hover, press, release at a point; the outputs of the three frames.
    std::vector<PageOutput> click(const PageInput& in, ImVec2 at) {
        std::optional<PreviewStatus> status;
        std::optional<bool> resume;
        std::vector<PageOutput> outs;
        io().MousePos = at;
        outs.push_back(frame(in, status, resume));
        io().MouseDown[0] = true;
        outs.push_back(frame(in, status, resume));
        io().MouseDown[0] = false;
        outs.push_back(frame(in, status, resume));
        return outs;
    }

private:
    testing::Gui gui_;
};

PageInput picture_input(std::uint32_t w, std::uint32_t h) {
    PageInput in;
    in.width = w;
    in.height = h;
    in.picture = reinterpret_cast<ImTextureID>(1);
    return in;
}

std::optional<PreviewAction> action_of(const std::vector<PageOutput>& outs) {
    for (const PageOutput& o : outs) {
        if (o.action) return o.action;
    }
    return std::nullopt;
}

TEST(PreviewPage, PicturePixelForPixelAt150Percent) {
    PageGui gui(ImVec2(660, 420), 1.5f);
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    const PageOutput out = gui.frame(picture_input(300, 200), status, resume);
    EXPECT_NEAR(out.picture_max.x - out.picture_min.x, 200.0f, 0.01f);
    EXPECT_NEAR(out.picture_max.y - out.picture_min.y, 133.33f, 0.01f);
}

TEST(PreviewPage, LargePictureFitsAndSmallOneIsNotEnlarged) {
    PageGui gui(ImVec2(800, 600));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    // Room: 800 - 32 across, 600 - 60 - 32 down.
    PageOutput out = gui.frame(picture_input(3000, 1000), status, resume);
    EXPECT_NEAR(out.picture_max.x - out.picture_min.x, 768.0f, 0.01f);
    EXPECT_NEAR(out.picture_max.y - out.picture_min.y, 256.0f, 0.01f);
    out = gui.frame(picture_input(40, 30), status, resume);
    EXPECT_NEAR(out.picture_max.x - out.picture_min.x, 40.0f, 0.01f);
    EXPECT_NEAR(out.picture_min.x, 16 + (768 - 40) / 2.0f, 0.01f);
}

TEST(PreviewPage, BottomBarIs104WithAPlayerElse60) {
    PageGui gui(ImVec2(800, 600));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    // A tall picture fills the room's height: 600 - bar - 32.
    PageInput in = picture_input(10, 10000);
    in.is_video = true;
    EXPECT_NEAR(gui.frame(in, status, resume).picture_max.y, 600 - 60 - 16, 0.01f);
    in.player = PlayerView{};
    EXPECT_NEAR(gui.frame(in, status, resume).picture_max.y, 600 - 104 - 16, 0.01f);
    in.is_video = false;
    EXPECT_NEAR(gui.frame(in, status, resume).picture_max.y, 600 - 60 - 16, 0.01f);
}

TEST(PreviewPage, ToolbarButtonsRecordTheirActions) {
    PageGui gui(ImVec2(800, 600));
    const PageInput in = picture_input(100, 100);
    const float y = 600 - 30;
    EXPECT_EQ(action_of(gui.click(in, ImVec2(30, y))), PreviewAction::SaveAs);
    EXPECT_EQ(action_of(gui.click(in, ImVec2(800 - 30, y))), PreviewAction::Delete);
    EXPECT_EQ(action_of(gui.click(in, ImVec2(400, 200))), std::nullopt);
}

// Delete's question and Save As's dialog open only once a frame without hover texts is on screen:
// that frame stays there while they are up. The frame that chose the action may show the Delete
// button's hover text; the next one, drawn with tooltips held, doesn't; the action is due after it.
TEST(PreviewPage, AQuestionWaitsForAFrameWithoutHoverTexts) {
    PageGui gui(ImVec2(660, 360));
    const PageInput in = picture_input(100, 100);
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    const ImVec2 delete_button(660 - 20, 360 - 60 + 14 + 16);
    gui.io().MousePos = delete_button;
    for (int i = 0; i < 3; ++i) gui.frame(in, status, resume);
    ASSERT_TRUE(testing::shown_tooltip()) << "the pointer on Delete shows its hover text";

    WaitingAction waiting;
    EXPECT_TRUE(opens_a_window(PreviewAction::Delete));
    EXPECT_TRUE(opens_a_window(PreviewAction::SaveAs));
    EXPECT_FALSE(opens_a_window(PreviewAction::Copy));
    EXPECT_FALSE(opens_a_window(PreviewAction::ShowInFolder));
    EXPECT_FALSE(opens_a_window(PreviewAction::Open));
    // The frame that chose it (drawn above) ends.
    wait_for_clean_frame(waiting, PreviewAction::Delete, true);
    count_frame(waiting);
    // The next frame: not due yet; drawn with tooltips held, the pointer still on Delete.
    EXPECT_FALSE(take_due_action(waiting));
    gui::hold_tooltips(true);
    gui.frame(in, status, resume);
    EXPECT_FALSE(testing::shown_tooltip()) << "a frame with a hover text would stay beside the question";
    count_frame(waiting);
    // Now it is due, with the Escape that came with it, once.
    const std::optional<WaitingAction> due = take_due_action(waiting);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->action, PreviewAction::Delete);
    EXPECT_TRUE(due->close);
    EXPECT_FALSE(take_due_action(waiting));
    gui::hold_tooltips(false);
    gui.frame(in, status, resume);
    gui.frame(in, status, resume);  // measured, hidden, in the first frame it comes back
    EXPECT_TRUE(testing::shown_tooltip()) << "free again once the question is answered";
}

// The toolbar's hover texts: the theme's margin and corners, beside the row rather than over the
// neighbouring buttons, and inside the window, also at its right end.
TEST(PreviewPage, ToolbarTooltipsKeepOffTheRowAndInsideTheWindow) {
    PageGui gui(ImVec2(660, 360));
    const PageInput in = picture_input(100, 100);
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    // The buttons stand 14 points below the toolbar's top: 360 - 60 + 14 .. + 32.
    const float row_top = 360 - 60 + 14, row_bottom = row_top + 32;
    for (const float x : {120.0f, 660.0f - 20.0f}) {  // Copy; Delete at the right edge
        gui.io().MousePos = ImVec2(x, (row_top + row_bottom) / 2);
        gui.frame(in, status, resume);
        gui.frame(in, status, resume);  // a tooltip window is measured in its first frame
        gui.frame(in, status, resume);
        const auto tip = testing::shown_tooltip();
        ASSERT_TRUE(tip) << x;
        EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(0, row_top), ImVec2(660, row_bottom)))
            << "over the toolbar's buttons at " << x << ": " << tip->min.y << ".." << tip->max.y;
        EXPECT_GE(tip->min.x, 0) << x;
        EXPECT_LE(tip->max.x, 660) << x;
        EXPECT_GE(tip->min.y, 0) << x;
        // The theme's inner margin and corner radius of small popups.
        EXPECT_EQ(tip->padding.x, 6) << x;
        EXPECT_EQ(tip->padding.y, 6) << x;
        EXPECT_EQ(tip->rounding, 8) << x;
        // Its outline is drawn whole, not cut off inside the window's edges.
        EXPECT_TRUE(testing::paints_to_the_edges(testing::shown_tooltip_window(), im_col(light_palette().border))) << x;
    }
}

// A hover text hides neither the status line nor the player's row and the toolbar's buttons: over
// a long status the toolbar's goes elsewhere, and Play's stays off Save As below it and the seek
// bar beside it.
TEST(PreviewPage, HoverTextsKeepClearOfTheStatusAndTheOtherControls) {
    PageGui gui(ImVec2(800, 600));
    PageInput in = picture_input(100, 100);
    in.now = Clock::time_point{} + 10s;
    const std::string long_text(150, 'x');
    std::optional<PreviewStatus> status = make_status(long_text, true, in.now);
    std::optional<bool> resume;
    auto tooltip_at = [&](ImVec2 at) {
        gui.io().MousePos = at;
        for (int i = 0; i < 3; ++i) gui.frame(in, status, resume);
        return testing::shown_tooltip();
    };
    auto tip = tooltip_at(ImVec2(120, 600 - 30));  // Copy
    ASSERT_TRUE(tip);
    // The status box as the page draws it: centred, 16 above the content's bottom.
    const float wrap = 800 - 80;
    const ImVec2 text = gui::measure_wrapped_text(gui::text_font(nullptr, 13), 13, long_text, wrap);
    const ImVec2 box(text.x + 28, text.y + 14);
    const ImVec2 status_min((800 - box.x) / 2, 600 - 60 - 16 - box.y);
    const ImVec2 status_max(status_min.x + box.x, status_min.y + box.y);
    ASSERT_GT(box.x, 600) << "a status as wide as the toolbar";
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, status_min, status_max))
        << tip->min.x << "," << tip->min.y << ".." << tip->max.x << "," << tip->max.y;
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(0, 600 - 60), ImVec2(800, 600))) << "nor the toolbar";

    status.reset();
    in.is_video = true;
    in.player = PlayerView{false, false, 3, 10};
    tip = tooltip_at(ImVec2(8 + 22, 600 - 104 + 22));  // Pause
    ASSERT_TRUE(tip);
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(0, 600 - 60), ImVec2(800, 600))) << "Save As";
    EXPECT_FALSE(testing::overlaps(tip->min, tip->max, ImVec2(60, 600 - 104), ImVec2(800, 600 - 60))) << "the seek bar";
}

// The toolbar from the keyboard: Tab in reading order, Enter and Space as clicks, and a Space
// that clicks a focused button doesn't also play or pause.
TEST(PreviewPage, ToolbarTakesTheKeyboard) {
    PageGui gui(ImVec2(800, 600));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    gui::KeyFocus focus;
    PageInput in = picture_input(100, 100);
    in.is_video = true;
    in.player = PlayerView{};
    in.theme.focus = &focus;
    KeyOutcome keys;
    std::vector<PageOutput> outs;
    auto press = [&](int vk) {
        gui.io().KeysDown[vk] = true;
        outs = {gui.frame(in, status, resume, &keys)};
        const KeyOutcome pressed = keys;
        gui.io().KeysDown[vk] = false;
        outs.push_back(gui.frame(in, status, resume, &keys));
        keys = pressed;
    };
    gui.frame(in, status, resume);
    // Without the ring Space plays or pauses, as before.
    press(gui::kVkSpace);
    EXPECT_TRUE(keys.toggle);
    std::vector<float> lefts;
    for (int i = 0; i < 6; ++i) {
        press(gui::kVkTab);
        for (const gui::FocusEntry& e : focus.order) {
            if (e.id == focus.focused) lefts.push_back(e.min.x);
        }
    }
    // The play button and the seek bar on the player's row, then Save As, Copy, Show in folder,
    // Open and Delete.
    ASSERT_EQ(lefts.size(), 6u);
    EXPECT_EQ(lefts[0], 8);
    EXPECT_EQ(lefts[1], 60);
    EXPECT_EQ(lefts[2], 16);
    for (std::size_t i = 3; i < lefts.size(); ++i) EXPECT_GT(lefts[i], lefts[i - 1]) << i;
    press(gui::kVkTab);
    EXPECT_GT(focus.last_seen->min.x, 600) << "Delete at the right end";
    press(gui::kVkTab);  // round to Play
    press(gui::kVkTab);  // the seek bar
    press(gui::kVkTab);  // Save As
    press(gui::kVkTab);  // Copy
    press(gui::kVkReturn);
    EXPECT_EQ(keys.action, PreviewAction::Copy);
    press(gui::kVkSpace);
    EXPECT_EQ(keys.action, PreviewAction::Copy);
    EXPECT_FALSE(keys.toggle) << "the focused button took the Space";
}

// The seek bar from the keyboard: Tab reaches it, Left and Right step, Home and End go to the
// ends, Space plays or pauses; without the focus the arrows do nothing.
TEST(PreviewPage, SeekBarTakesTheKeyboard) {
    PageGui gui(ImVec2(800, 600));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    gui::KeyFocus focus;
    PageInput in = picture_input(100, 100);
    in.is_video = true;
    in.player = PlayerView{true, false, 30, 100};
    in.theme.focus = &focus;
    KeyOutcome keys;
    // The commands of a key's press frame; the page's own keys in `keys`.
    auto press = [&](int vk) {
        gui.io().KeysDown[vk] = true;
        const PageOutput out = gui.frame(in, status, resume, &keys);
        gui.io().KeysDown[vk] = false;
        gui.frame(in, status, resume);
        return out.commands;
    };
    using Kind = PlayerCommand::Kind;
    gui.frame(in, status, resume);
    EXPECT_TRUE(press(gui::kVkRight).empty()) << "the arrows are the bar's only while it has the focus";
    press(gui::kVkTab);
    press(gui::kVkTab);
    ASSERT_TRUE(focus.last_seen);
    EXPECT_EQ(focus.last_seen->min.x, 60) << "the seek bar";
    EXPECT_EQ(press(gui::kVkRight), (std::vector<PlayerCommand>{{Kind::Seek, 35}}));
    EXPECT_EQ(press(gui::kVkLeft), (std::vector<PlayerCommand>{{Kind::Seek, 25}}));
    EXPECT_EQ(press(gui::kVkEnd), (std::vector<PlayerCommand>{{Kind::Seek, 100}}));
    EXPECT_EQ(press(gui::kVkHome), (std::vector<PlayerCommand>{{Kind::Seek, 0}}));
    EXPECT_EQ(press(gui::kVkSpace), (std::vector<PlayerCommand>{{Kind::Toggle}}));
    EXPECT_FALSE(keys.toggle) << "the bar's Space, not the page's as well";
    // Tab moves on to Save As, and the arrows are nobody's again.
    press(gui::kVkTab);
    EXPECT_TRUE(press(gui::kVkRight).empty());
}

TEST(SeekKeys, StepsAndEnds) {
    const struct {
        const char* what;
        double current, duration;
        SeekKeys keys;
        std::optional<double> to;
    } cases[] = {
        {"no key", 30, 100, {}, std::nullopt},
        {"Right: a twentieth", 30, 100, {1, false, false}, 35},
        {"two Lefts", 30, 100, {-2, false, false}, 20},
        {"at least 1 s", 3, 6, {1, false, false}, 4},
        {"at most 5 s", 30, 600, {1, false, false}, 35},
        {"not past the end", 98, 100, {1, false, false}, 100},
        {"not before the start", 2, 100, {-1, false, false}, 0},
        {"Home", 30, 100, {1, true, false}, 0},
        {"End wins", 30, 100, {0, true, true}, 100},
        {"unknown duration", 30, 0, {1, false, true}, std::nullopt},
        {"a place that isn't a number", std::nan(""), 100, {1, false, false}, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(keyboard_seek_target(c.current, c.duration, c.keys), c.to) << c.what;
}

TEST(PreviewPage, RecordingWithoutPlayerOffersItsVideoApp) {
    PageGui gui(ImVec2(800, 600));
    PageInput in = picture_input(400, 300);
    in.is_video = true;
    // The circular button sits on the picture's centre.
    EXPECT_EQ(action_of(gui.click(in, ImVec2(400, (600 - 60) / 2.0f))), PreviewAction::Open);
    in.player = PlayerView{};
    EXPECT_EQ(action_of(gui.click(in, ImVec2(400, (600 - 104) / 2.0f))), std::nullopt);
}

TEST(PreviewPage, PlayButtonTogglesAndRepaintsOnlyWhilePlayingOrWaiting) {
    PageGui gui(ImVec2(800, 600));
    PageInput in = picture_input(400, 300);
    in.is_video = true;
    in.player = PlayerView{true, false, 0, 10};
    const auto outs = gui.click(in, ImVec2(8 + 22, 600 - 104 + 22));
    EXPECT_EQ(outs[2].commands, (std::vector<PlayerCommand>{{PlayerCommand::Kind::Toggle}}));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    gui.io().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    EXPECT_EQ(gui.frame(in, status, resume).repaint_after_ms, -1);  // paused, a frame shown
    in.waiting_for_frame = true;
    EXPECT_EQ(gui.frame(in, status, resume).repaint_after_ms, kPlayingRepaintMs);
    in.waiting_for_frame = false;
    in.player->paused = false;
    EXPECT_EQ(gui.frame(in, status, resume).repaint_after_ms, kPlayingRepaintMs);
}

TEST(PreviewPage, SeekingPausesAndPlaysOnOnlyWhenItWasPlaying) {
    for (bool was_playing : {true, false}) {
        PageGui gui(ImVec2(800, 600));
        PageInput in = picture_input(400, 300);
        in.is_video = true;
        in.player = PlayerView{!was_playing, false, 0, 100};
        const auto outs = gui.click(in, ImVec2(400, 600 - 104 + 22));
        std::vector<PlayerCommand> all;
        for (const auto& o : outs) all.insert(all.end(), o.commands.begin(), o.commands.end());
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all.front().kind, PlayerCommand::Kind::Pause);
        EXPECT_EQ(all[1].kind, PlayerCommand::Kind::Seek);
        EXPECT_GT(all[1].seconds, 0);
        EXPECT_LT(all[1].seconds, 100);
        EXPECT_EQ(all.back().kind == PlayerCommand::Kind::PlayOn, was_playing) << was_playing;
    }
}

TEST(PreviewPage, StatusLineIsDroppedWhenItsTimeIsUp) {
    PageGui gui(ImVec2(800, 600));
    PageInput in = picture_input(100, 100);
    in.now = Clock::time_point{} + 10s;
    std::optional<PreviewStatus> status = make_status("The picture is copied.", false, in.now);
    std::optional<bool> resume;
    EXPECT_EQ(gui.frame(in, status, resume).repaint_after_ms, 2200);
    EXPECT_TRUE(status.has_value());
    in.now += 2200ms;
    gui.frame(in, status, resume);
    EXPECT_FALSE(status.has_value());
}

TEST(PreviewKeys, Precedence) {
    const struct {
        const char* what;
        std::optional<PreviewAction> toolbar;
        PreviewKeys keys;
        std::optional<PreviewAction> action;
        bool close;
        bool toggle;
    } cases[] = {
        {"Ctrl+S and Delete: Save As wins", std::nullopt, {true, false, true, false, false}, PreviewAction::SaveAs, false, false},
        {"copy over a toolbar click", PreviewAction::Open, {false, true, false, true, true}, PreviewAction::Copy, false, false},
        {"Delete key", std::nullopt, {false, false, true, false, false}, PreviewAction::Delete, false, false},
        {"Escape with a toolbar click: both", PreviewAction::ShowInFolder, {false, false, false, true, true}, PreviewAction::ShowInFolder, true, false},
        {"Space plays or pauses", std::nullopt, {false, false, false, false, true}, std::nullopt, false, true},
        {"nothing", PreviewAction::SaveAs, {}, PreviewAction::SaveAs, false, false},
    };
    for (const auto& c : cases) {
        const KeyOutcome out = resolve_preview_keys(c.toolbar, c.keys);
        EXPECT_EQ(out.action, c.action) << c.what;
        EXPECT_EQ(out.close, c.close) << c.what;
        EXPECT_EQ(out.toggle, c.toggle) << c.what;
    }
}

TEST(PreviewKeys, CtrlSIsReadAndTakenFromTheFrame) {
    PageGui gui(ImVec2(800, 600));
    std::optional<PreviewStatus> status;
    std::optional<bool> resume;
    KeyOutcome keys;
    gui.io().KeyCtrl = true;
    gui.io().KeysDown['S'] = true;
    gui.frame(picture_input(10, 10), status, resume, &keys);
    EXPECT_EQ(keys.action, PreviewAction::SaveAs);
    gui.io().KeysDown['S'] = false;
    gui.io().KeyCtrl = false;
    gui.io().KeysDown[gui::kVkEscape] = true;
    gui.frame(picture_input(10, 10), status, resume, &keys);
    EXPECT_TRUE(keys.close);
}

// A paused engine may present nothing (and with no sound device playback can stall): the page
// stops repainting for a frame after a while, and a Play that brings no frame gives up.
TEST(FrameWait, StopsWaitingAndGivesUp) {
    const Clock::time_point t0{};
    EXPECT_EQ(frame_wait(std::nullopt, true, t0 + 60s), FrameWait::None);
    EXPECT_EQ(frame_wait(t0, false, t0 + 1s), FrameWait::Waiting);
    EXPECT_EQ(frame_wait(t0, false, t0 + 4s), FrameWait::None);
    EXPECT_EQ(frame_wait(t0, true, t0 + 4s), FrameWait::Waiting);
    EXPECT_EQ(frame_wait(t0, true, t0 + 6s), FrameWait::GaveUp);
}

}  // namespace
}  // namespace tavrin::gui::preview
