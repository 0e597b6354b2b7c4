// Keys in the views: Windows virtual-key codes (the Win32 backend indexes io.KeysDown by them)
// and taking a key press away from the widgets drawn later in the frame. GUI thread only.
#pragma once

namespace tavrin::gui {

inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVk0 = 0x30;  // '0'..'9' follow
inline constexpr int kVkA = 0x41;  // 'A'..'Z' follow
inline constexpr int kVkApps = 0x5D;  // the context-menu key
inline constexpr int kVkF10 = 0x79;
inline constexpr int kVkOemComma = 0xBC;

// The key was pressed in this frame (or, with `repeat`, auto-repeats in it) and nobody took it.
bool key_pressed(int vk, bool repeat = false);

// Hides this frame's press of `vk` from everything drawn after the call. 1.86 has no key
// ownership: the press is hidden by setting KeysDownDuration[vk] to -1, which must be undone
// before the next NewFrame, or a key still held would look freshly pressed there.
void take_key(int vk);

// Puts back what take_key changed in the current context. The host calls it right before each
// ImGui::NewFrame of a context whose views take keys.
void restore_taken_keys();

}  // namespace tavrin::gui
