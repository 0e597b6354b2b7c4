// Windows virtual-key codes as plain integers, so the shortcut and shortcut recorder rules build
// without <windows.h>.
#pragma once

#include <cstdint>

namespace tavrin::vk {

// Windows fixes these values, and they go unchanged to `MapVirtualKeyW`, so they can't be
// renumbered.
inline constexpr std::uint32_t kBack = 0x08;
inline constexpr std::uint32_t kTab = 0x09;
inline constexpr std::uint32_t kReturn = 0x0D;
// This and the next two stand for either side of the keyboard; the codes from 0xA0 to 0xA5 tell
// left from right.
inline constexpr std::uint32_t kShift = 0x10;
inline constexpr std::uint32_t kControl = 0x11;
inline constexpr std::uint32_t kMenu = 0x12;  // Alt
inline constexpr std::uint32_t kPause = 0x13;
inline constexpr std::uint32_t kCapital = 0x14;  // Caps Lock
inline constexpr std::uint32_t kEscape = 0x1B;
inline constexpr std::uint32_t kSpace = 0x20;
inline constexpr std::uint32_t kPrior = 0x21;  // Page Up
inline constexpr std::uint32_t kNext = 0x22;   // Page Down
inline constexpr std::uint32_t kEnd = 0x23;
inline constexpr std::uint32_t kHome = 0x24;
inline constexpr std::uint32_t kLeft = 0x25;
inline constexpr std::uint32_t kUp = 0x26;
inline constexpr std::uint32_t kRight = 0x27;
inline constexpr std::uint32_t kDown = 0x28;
inline constexpr std::uint32_t kSnapshot = 0x2C;  // PrtScn
inline constexpr std::uint32_t kInsert = 0x2D;
inline constexpr std::uint32_t kDelete = 0x2E;
// `digit` and `key_name` rely on 0x30 to 0x39 being the ASCII digits in one unbroken run.
inline constexpr std::uint32_t k0 = 0x30;
inline constexpr std::uint32_t k1 = 0x31;
inline constexpr std::uint32_t k9 = 0x39;
// Letters equal upper-case ASCII, which lets `letter` be a plain cast.
inline constexpr std::uint32_t kA = 0x41;
inline constexpr std::uint32_t kV = 0x56;
inline constexpr std::uint32_t kZ = 0x5A;
// Win has only the two sided codes, with no common one as for Shift, Ctrl and Alt, so code looking
// for Win has to test both.
inline constexpr std::uint32_t kLWin = 0x5B;
inline constexpr std::uint32_t kRWin = 0x5C;
// The numpad digits are apart from the top-row ones: `key_name` shows 0x61 as "Num 1" and 0x31 as
// "1".
inline constexpr std::uint32_t kNumpad0 = 0x60;
inline constexpr std::uint32_t kNumpad9 = 0x69;
inline constexpr std::uint32_t kMultiply = 0x6A;
inline constexpr std::uint32_t kAdd = 0x6B;
// 0x6C is skipped between Add and Subtract, so `key_name` shows that code as "Key 108".
inline constexpr std::uint32_t kSubtract = 0x6D;
inline constexpr std::uint32_t kDecimal = 0x6E;
inline constexpr std::uint32_t kDivide = 0x6F;
// F1 to F24 are consecutive, so the unnamed ones between are covered by the range check in
// `key_name`.
inline constexpr std::uint32_t kF1 = 0x70;
inline constexpr std::uint32_t kF2 = 0x71;
inline constexpr std::uint32_t kF4 = 0x73;
inline constexpr std::uint32_t kF5 = 0x74;
inline constexpr std::uint32_t kF11 = 0x7A;
inline constexpr std::uint32_t kF24 = 0x87;
inline constexpr std::uint32_t kNumLock = 0x90;
inline constexpr std::uint32_t kScroll = 0x91;
inline constexpr std::uint32_t kLShift = 0xA0;
inline constexpr std::uint32_t kRShift = 0xA1;
inline constexpr std::uint32_t kLControl = 0xA2;
inline constexpr std::uint32_t kRControl = 0xA3;
inline constexpr std::uint32_t kLMenu = 0xA4;
inline constexpr std::uint32_t kRMenu = 0xA5;
// The characters noted for the Oem keys are those of the US layout; other layouts may type
// something else there, which is why `key_name` asks the lookup first.
inline constexpr std::uint32_t kOem1 = 0xBA;  // ;
// The fixed name is "=", the unshifted character.
inline constexpr std::uint32_t kOemPlus = 0xBB;
inline constexpr std::uint32_t kOemComma = 0xBC;
inline constexpr std::uint32_t kOemMinus = 0xBD;
inline constexpr std::uint32_t kOemPeriod = 0xBE;
inline constexpr std::uint32_t kOem2 = 0xBF;  // /
inline constexpr std::uint32_t kOem3 = 0xC0;  // `
inline constexpr std::uint32_t kOem4 = 0xDB;  // [
inline constexpr std::uint32_t kOem5 = 0xDC;  // backslash
inline constexpr std::uint32_t kOem6 = 0xDD;  // ]
inline constexpr std::uint32_t kOem7 = 0xDE;  // '
// The extra key beside the left Shift on ISO keyboards.
inline constexpr std::uint32_t kOem102 = 0xE2;
inline constexpr std::uint32_t kUnassigned = 0xE8;  // assigned to no key: pressed to break a held-modifier state

// The digit key 0..9.
constexpr std::uint32_t digit(std::uint32_t n) { return k0 + n; }
// A letter key 'A'..'Z'.
constexpr std::uint32_t letter(char c) { return static_cast<std::uint32_t>(c); }

}  // namespace tavrin::vk
