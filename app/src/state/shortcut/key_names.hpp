// Display names of keys and global shortcuts ("Win+Alt+V", "Ctrl+Alt+Shift+1", "PrtScn").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// What a key types on the current keyboard layout, upper-cased; nullopt for keys that type no
// printable character. Replaceable in tests.
using KeyCharLookup = std::optional<std::string> (*)(std::uint32_t vk);

// The character the key types on the calling thread's keyboard layout (none off Windows).
std::optional<std::string> key_char(std::uint32_t vk);

// The layout's raw answer (MapVirtualKeyW, MAPVK_VK_TO_CHAR) for `vk`; 0 for none. Platform part.
std::uint32_t layout_char_code(std::uint32_t vk);

// The rule behind `key_char`, on the layout's raw answer: the dead-key bit is cleared, control
// characters and non-scalars give nothing, the rest is fully upper-cased (ß gives "SS").
std::optional<std::string> key_char_from_layout(std::uint32_t mapped);

// "Win", "Ctrl", "Alt", "Shift" in that order for the bits that are set, joined with "+".
std::string modifier_names(std::uint32_t mods);

// Fixed name of a punctuation key (";", "=", ...); "Key {}" for any other code.
std::string virtual_key_name(std::uint32_t vk);

// The display name of one key.
std::string key_name(std::uint32_t vk, KeyCharLookup lookup = key_char);

// "{mods}+{key}", or the key alone without modifiers.
std::string shortcut_text(std::uint32_t vk, std::uint32_t mods, KeyCharLookup lookup = key_char);

}  // namespace tavrin
