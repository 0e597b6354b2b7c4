/*
 * Turns a key code and modifier bits into the text a user reads. `shortcut_text` joins the
 * modifier names to `key_name`, which tries fixed rules first: digits, letters, function keys, the
 * named table, the numpad. Only the layout-dependent keys go to the lookup, and a fixed name or
 * "Key {}" stands in when it gives nothing.
 */
#include "state/shortcut/key_names.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "platform/text/unicode_case.hpp"
#include "state/shortcut/virtual_keys.hpp"

namespace tavrin {

namespace {

struct NamedKey {
    std::uint32_t vk;
    const char* name;
};

constexpr NamedKey kNamedKeys[] = {
    {vk::kBack, "Backspace"},  {vk::kTab, "Tab"},        {vk::kReturn, "Enter"},   {vk::kPause, "Pause"},
    {vk::kEscape, "Esc"},      {vk::kSpace, "Space"},    {vk::kPrior, "Page Up"},  {vk::kNext, "Page Down"},
    {vk::kEnd, "End"},         {vk::kHome, "Home"},      {vk::kLeft, "Left"},      {vk::kUp, "Up"},
    {vk::kRight, "Right"},     {vk::kDown, "Down"},      {vk::kSnapshot, "PrtScn"}, {vk::kInsert, "Insert"},
    {vk::kDelete, "Delete"},   {vk::kMultiply, "Num *"}, {vk::kAdd, "Num +"},      {vk::kSubtract, "Num -"},
    {vk::kDecimal, "Num ."},   {vk::kDivide, "Num /"},
};

constexpr NamedKey kPunctuationKeys[] = {
    {vk::kOem1, ";"}, {vk::kOemPlus, "="}, {vk::kOemComma, ","}, {vk::kOemMinus, "-"},
    {vk::kOemPeriod, "."}, {vk::kOem2, "/"}, {vk::kOem3, "`"}, {vk::kOem4, "["},
    {vk::kOem5, "\\"}, {vk::kOem6, "]"}, {vk::kOem7, "'"},
};

// Keys whose character depends on the keyboard layout.
bool is_layout_key(std::uint32_t code) {
    // 0xDF and `kOem102` have no entry in `kPunctuationKeys`, so without a layout character they
    // end as "Key 223" and "Key 226".
    return (code >= 0xBA && code <= 0xC0) || (code >= 0xDB && code <= 0xDF) || code == vk::kOem102;
}

}  // namespace

std::optional<std::string> key_char_from_layout(std::uint32_t mapped) {
    // Bit 31 marks a dead key: 0x8000005E becomes 0x5E and gives "^".
    const char32_t c = mapped & 0x7FFF'FFFFu;
    // An answer of 0, no character, also stops here, so the caller can fall back.
    if (c < 32 || (c >= 127 && c <= 159)) return std::nullopt;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    std::string out;
    // Full upper-casing can yield several code points, hence the loop.
    const CaseMapping upper = to_upper_full(c);
    for (char32_t u : upper.view()) append_utf8(out, u);
    return out;
}

std::optional<std::string> key_char(std::uint32_t vk) { return key_char_from_layout(layout_char_code(vk)); }

std::string modifier_names(std::uint32_t mods) {
    std::string out;
    auto add = [&](std::uint32_t bit, const char* name) {
        if ((mods & bit) == 0) return;
        if (!out.empty()) out += '+';
        out += name;
    };
    // The order of these calls is the display order, whatever the bit values: 13 (8 + 4 + 1) gives
    // "Win+Alt+Shift", and 0 gives an empty string.
    add(8, "Win");
    add(2, "Ctrl");
    add(1, "Alt");
    add(4, "Shift");
    return out;
}

std::string virtual_key_name(std::uint32_t code) {
    for (const NamedKey& k : kPunctuationKeys) {
        if (k.vk == code) return k.name;
    }
    return fmt::format("Key {}", code);
}

std::string key_name(std::uint32_t code, KeyCharLookup lookup) {
    // These codes equal the ASCII characters, so 0x56 casts straight to "V".
    if ((code >= vk::k0 && code <= vk::k9) || (code >= vk::kA && code <= vk::kZ)) {
        return std::string(1, static_cast<char>(code));
    }
    // `kF1` is 112, so 112 - 111 gives "F1" and 135 gives "F24".
    if (code >= vk::kF1 && code <= vk::kF24) return fmt::format("F{}", code - 111);
    for (const NamedKey& k : kNamedKeys) {
        if (k.vk == code) return k.name;
    }
    if (code >= vk::kNumpad0 && code <= vk::kNumpad9) return fmt::format("Num {}", code - 96);
    if (is_layout_key(code)) {
        if (lookup != nullptr) {
            if (std::optional<std::string> c = lookup(code)) return *std::move(c);
        }
        return virtual_key_name(code);
    }
    return fmt::format("Key {}", code);
}

std::string shortcut_text(std::uint32_t vk, std::uint32_t mods, KeyCharLookup lookup) {
    const std::string mod_text = modifier_names(mods);
    // Without this a bare key would read "+PrtScn".
    if (mod_text.empty()) return key_name(vk, lookup);
    return fmt::format("{}+{}", mod_text, key_name(vk, lookup));
}

}  // namespace tavrin
