// How the shortcut recorder reads the keyboard: which keys are modifiers and what each key press
// means for the shortcut being recorded.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrin {

enum class ShortcutKeyKind : std::uint32_t {
    Chosen = 0,         // vk with mods is the new shortcut
    Cleared = 1,        // remove the shortcut
    Cancelled = 2,      // Esc or the time-out
    NeedsModifier = 3,  // the key needs Ctrl, Alt or Win; recording goes on
};

struct RecordedKey {
    ShortcutKeyKind kind;
    std::uint32_t vk;
    std::uint32_t mods;

    friend bool operator==(const RecordedKey&, const RecordedKey&) = default;
};

// The modifier bit of a key (Shift 4, Ctrl 2, Alt 1, Win 8; left, right and neutral codes
// alike), 0 for any other key.
std::uint32_t shortcut_modifier_bit(std::uint32_t vk);

// WM_KEYDOWN and WM_SYSKEYDOWN are presses; every other message is a release.
constexpr bool is_key_down_message(std::uint64_t wparam) { return (wparam & ~std::uint64_t{4}) == 0x100; }

struct ShortcutRecorderStep {
    std::uint32_t mods;                // held modifier bits after this event
    std::optional<RecordedKey> key;    // what to report to the GUI, if anything

    // Every kind but NeedsModifier ends the recording.
    bool ends_recording() const { return key && key->kind != ShortcutKeyKind::NeedsModifier; }
};

// One keyboard event while recording, with the modifier bits held before it.
ShortcutRecorderStep shortcut_recorder_step(std::uint32_t held_mods, std::uint32_t vk, bool key_down);

}  // namespace tavrin
