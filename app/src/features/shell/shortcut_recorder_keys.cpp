/*
 * Turns one keyboard event at a time into the next set of held modifiers and, for some presses, a
 * verdict on the shortcut being recorded. Nothing is remembered between calls, so the caller
 * passes in the held bits and must feed the returned ones into the next event. Modifier keys only
 * change those bits; other presses are judged together with them.
 */
#include "features/shell/shortcut_recorder_keys.hpp"

#include "state/prefs/prefs.hpp"
#include "state/shortcut/virtual_keys.hpp"

namespace tavrin {

namespace {

bool is_function_key(std::uint32_t code) { return code >= vk::kF1 && code <= vk::kF24; }

// Keys that make a shortcut on their own (and with Shift alone).
bool stands_alone(std::uint32_t code) {
    return is_function_key(code) || code == vk::kSnapshot || code == vk::kPause;
}

bool is_lock_key(std::uint32_t code) { return code == vk::kCapital || code == vk::kNumLock || code == vk::kScroll; }

RecordedKey classify(std::uint32_t m, std::uint32_t code) {
    // Must come before the tests for Backspace, Delete and Esc: with Ctrl held, Esc is Chosen as a
    // shortcut instead of cancelling.
    if ((m & (kModCtrl | kModAlt | kModWin)) != 0) return {ShortcutKeyKind::Chosen, code, m & 0xF};
    if (m == kModShift) {
        if (stands_alone(code)) return {ShortcutKeyKind::Chosen, code, kModShift};
        return {ShortcutKeyKind::NeedsModifier, code, m};
    }
    if (code == vk::kBack || code == vk::kDelete) return {ShortcutKeyKind::Cleared, code, 0};
    if (code == vk::kEscape) return {ShortcutKeyKind::Cancelled, code, 0};
    if (stands_alone(code)) return {ShortcutKeyKind::Chosen, code, 0};
    return {ShortcutKeyKind::NeedsModifier, code, m};
}

}  // namespace

std::uint32_t shortcut_modifier_bit(std::uint32_t code) {
    switch (code) {
        case vk::kShift:
        case vk::kLShift:
        case vk::kRShift: return kModShift;
        case vk::kControl:
        case vk::kLControl:
        case vk::kRControl: return kModCtrl;
        case vk::kMenu:
        case vk::kLMenu:
        case vk::kRMenu: return kModAlt;
        case vk::kLWin:
        case vk::kRWin: return kModWin;
        default: return 0;
    }
}

ShortcutRecorderStep shortcut_recorder_step(std::uint32_t held_mods, std::uint32_t code, bool key_down) {
    if (const std::uint32_t bit = shortcut_modifier_bit(code)) {
        // With Shift held (4), pressing Ctrl gives 4 | 2 = 6, and releasing Shift then leaves 2.
        return {key_down ? (held_mods | bit) : (held_mods & ~bit), std::nullopt};
    }
    if (!key_down || is_lock_key(code)) return {held_mods, std::nullopt};
    return {held_mods, classify(held_mods, code)};
}

}  // namespace tavrin
