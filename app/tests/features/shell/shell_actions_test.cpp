// The small fixed plans of the shell: where a paste goes, its keystrokes, the Clear History prompt,
// the start balloon and the window classes it never pastes into.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/shell/paste_plan.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_texts.hpp"
#include "state/shortcut/virtual_keys.hpp"
#include "support/key_layouts.hpp"

namespace tavrin {
namespace {

using testing::no_layout;


TEST(PasteKeyInputs, NothingHeldIsJustCtrlV) {
    const std::vector<PasteKeyInput> want = {{vk::kControl, false}, {vk::kV, false}, {vk::kV, true}, {vk::kControl, true}};
    EXPECT_EQ(paste_key_inputs({}), want);
}

TEST(PasteKeyInputs, HeldModifiersAreReleasedFirst) {
    const std::vector<std::uint16_t> held = {vk::kLControl, vk::kLMenu, vk::kLShift};
    const std::vector<PasteKeyInput> want = {
        {vk::kUnassigned, false}, {vk::kUnassigned, true}, {vk::kLControl, true}, {vk::kLMenu, true}, {vk::kLShift, true},
        {vk::kControl, false},   {vk::kV, false},     {vk::kV, true},     {vk::kControl, true},
    };
    EXPECT_EQ(paste_key_inputs(held), want);
}

TEST(HeldModifierKeys, FixedOrderWhateverTheQueryOrder) {
    const std::vector<std::uint16_t> down = {vk::kRShift, vk::kLWin, vk::kRMenu};
    const auto held = held_modifier_keys_with([&](std::uint16_t k) {
        return std::find(down.begin(), down.end(), k) != down.end();
    });
    EXPECT_EQ(held, (std::vector<std::uint16_t>{vk::kLWin, vk::kRMenu, vk::kRShift}));
    EXPECT_TRUE(held_modifier_keys_with([](std::uint16_t) { return false; }).empty());
}

ClipItem clip(bool pinned) {
    ClipItem item;
    item.id = "x";
    item.kind = "text";
    item.pinned = pinned;
    return item;
}

TEST(IsAppWindow, OnlyAnotherProgramsWindowOnTheScreen) {
    // The first window in Z-order that passes is where the user was before a click on the
    // notification area brought it, the list or the menu up.
    struct Case {
        const char* name;
        WindowFacts window;
        bool app;
    };
    const Case cases[] = {
        {"another program's window", {.visible = true}, true},
        {"the notification area", {.visible = true, .shell = true}, false},
        {"our list or menu", {.visible = true, .ours = true}, false},
        {"a hidden window", {}, false},
        {"a minimised window", {.visible = true, .minimised = true}, false},
        {"a tooltip or a balloon", {.visible = true, .tool = true}, false},
        {"a cloaked window", {.visible = true, .cloaked = true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_app_window(c.window), c.app) << c.name;
}

TEST(CanTakePaste, AnotherProgramsWindowInFrontTakesItWhateverItsKind) {
    // Once in front, a tool window or a minimised one takes the keys; ours and the shell's never.
    EXPECT_TRUE(can_take_paste({.tool = true}));
    EXPECT_TRUE(can_take_paste({.minimised = true}));
    EXPECT_FALSE(can_take_paste({.visible = true, .ours = true}));
    EXPECT_FALSE(can_take_paste({.visible = true, .shell = true}));
}

TEST(ClearHistoryPrompt, Texts) {
    EXPECT_FALSE(clear_history_prompt({}).has_value());
    EXPECT_FALSE(clear_history_prompt(std::vector<ClipItem>{clip(true), clip(true)}).has_value());

    const auto one = clear_history_prompt(std::vector<ClipItem>{clip(true), clip(false), clip(true)});
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, (ClearHistoryPrompt{"Tavrin Clipboard Manager", "Clear 1 item from the history?",
                                        "Pinned items stay.", "Clear"}));

    const auto three = clear_history_prompt(std::vector<ClipItem>{clip(false), clip(false), clip(false)});
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(*three, (ClearHistoryPrompt{"Tavrin Clipboard Manager", "Clear 3 items from the history?",
                                          "This can't be undone.", "Clear"}));
}

TEST(StartNotice, NamesTheHistoryShortcut) {
    EXPECT_EQ(start_notice_text(Prefs{}.show_history, false, no_layout),
              "It's in the notification area. Win+Alt+V shows the clipboard history.");
    EXPECT_EQ(start_notice_text(Shortcut{0x78, 2}, false, no_layout),
              "It's in the notification area. Ctrl+F9 shows the clipboard history.");
    EXPECT_EQ(start_notice_text(std::nullopt, false, no_layout),
              "It's in the notification area. Click its icon to see the clipboard history.");
}

// A shortcut another program holds is not offered: the icon is, and the balloon says why.
TEST(StartNotice, OffersTheIconWhenAnotherProgramHoldsTheShortcut) {
    EXPECT_EQ(start_notice_text(Prefs{}.show_history, true, no_layout),
              "It's in the notification area. Click its icon to see the clipboard history: another app holds "
              "Win+Alt+V.");
}

TEST(WindowsShellClass, ExactMatchesOnly) {
    for (const char* name : {"Progman", "Shell_TrayWnd", "#32769", "__winex11_standalone_tray"}) {
        EXPECT_TRUE(is_windows_shell_class(name)) << name;
    }
    for (const char* name : {"progman", "Progman ", "Progma", "", "Notepad", "TavrinClipboardManagerShell"}) {
        EXPECT_FALSE(is_windows_shell_class(name)) << name;
    }
}

}  // namespace
}  // namespace tavrin
