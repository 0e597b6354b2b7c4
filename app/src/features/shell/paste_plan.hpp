// Where a paste goes, the keystrokes the paste sends, and its waiting limits. Pure functions, any
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "state/shortcut/virtual_keys.hpp"

namespace tavrin {

// The order in which held modifier keys are looked at and released.
inline constexpr std::array<std::uint16_t, 8> kPasteModifierKeys = {
    vk::kLWin, vk::kRWin, vk::kLControl, vk::kRControl, vk::kLMenu, vk::kRMenu, vk::kLShift, vk::kRShift,
};

inline constexpr std::uint32_t kPasteModifierWaitMs = 800;
inline constexpr std::uint32_t kPasteModifierPollMs = 15;
inline constexpr std::uint32_t kPasteForegroundWaitMs = 400;
inline constexpr std::uint32_t kPasteForegroundPollMs = 10;
inline constexpr std::uint32_t kPastePauseMs = 60;
// How long a target in menu mode is given to end it before the paste.
inline constexpr std::uint32_t kPasteMenuEndWaitMs = 1000;
// After Ctrl+V: how long the target's thread is given to take the keys, and a pause after that for
// programs whose paste goes on after their message loop has moved on (a browser's page).
inline constexpr std::uint32_t kPasteTakenWaitMs = 1000;
inline constexpr std::uint32_t kPasteTakenPollMs = 5;
inline constexpr std::uint32_t kPasteSettleMs = 100;

// What the shell reads of a window when it looks for the one to paste into.
struct WindowFacts {
    bool visible = false;  // shown, with an area
    bool minimised = false;
    bool ours = false;     // a window of this program
    bool shell = false;    // the desktop, the taskbar, the notification area, a menu
    bool tool = false;     // a tool window, or one that can't be activated (tooltips, balloons, palettes)
    bool cloaked = false;  // "visible" yet not drawn: on another virtual desktop, or a suspended app
};

// A window that may take a paste once it was in front: another program's, not a part of the
// Windows shell.
bool can_take_paste(const WindowFacts& window);

// A window the user may have come from, judged without having seen it come to the front: one that
// can take a paste and stands on the screen as an application's window (what Alt+Tab lists). The
// first such window in Z-order is the one the user was in last, as activating a window raises it.
bool is_app_window(const WindowFacts& window);

// One keyboard INPUT for SendInput (scan code 0, time 0, no extra information).
struct PasteKeyInput {
    std::uint16_t vk;
    bool key_up;

    friend bool operator==(const PasteKeyInput&, const PasteKeyInput&) = default;
};

// The modifier keys that `is_down` reports, in the order of kPasteModifierKeys.
template <class IsDown>
std::vector<std::uint16_t> held_modifier_keys_with(IsDown is_down) {
    std::vector<std::uint16_t> held;
    for (std::uint16_t key : kPasteModifierKeys) {
        if (is_down(key)) held.push_back(key);
    }
    return held;
}

// A key that means nothing (0xE8), down and up: pressed while Alt is held, Alt's release is no
// longer one of Alt alone, which would put the window in front into menu mode.
std::vector<PasteKeyInput> menu_mask_inputs();

// With modifiers still held: the menu mask (so a lone Alt or Win release opens no menu), then a
// key-up of each held key. Always: Ctrl down, V down, V up, Ctrl up.
std::vector<PasteKeyInput> paste_key_inputs(std::span<const std::uint16_t> held);

}  // namespace tavrin
