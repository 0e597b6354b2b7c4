// UTF-8 / UTF-16 conversion, path conversion and a few scalar-level text helpers.
// Invalid input never fails: every maximal invalid subpart of UTF-8 and every unpaired UTF-16
// surrogate becomes one U+FFFD, the way browsers and the Unicode standard recommend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded UTF-8 step: the scalar (U+FFFD for an invalid subpart) and the bytes it took (>= 1).
struct Utf8Step {
    char32_t scalar;
    std::size_t length;
};

// A byte that continues a UTF-8 sequence (10xxxxxx).
inline bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at the start of `text`, which must not be empty.
Utf8Step decode_utf8_step(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of `scalar`; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t scalar);

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// wchar_t strings: UTF-16 where wchar_t has 16 bits (Windows), UTF-32 elsewhere.
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// Paths from and to UTF-8 text. On Windows both go through the wide form, so a narrow
// UTF-8 string never reaches the C runtime's code page conversion.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// A-Z as a-z; every other byte stays, so UTF-8 stays UTF-8.
inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lower_ascii(std::string_view text);

// A backslash or a slash: what separates the folders of a path as Windows reads it.
inline bool is_path_separator(char32_t c) { return c == U'\\' || c == U'/'; }

// Unicode White_Space property (25 code points).
bool is_white_space(char32_t c);

// `text` without leading and trailing White_Space.
std::string_view trim_white_space(std::string_view text);

// An optional "+" and one or more ASCII digits, at most 4294967295; anything else is none.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is ill-formed or
// cut off (or `text` is empty).
std::size_t utf8_sequence_length(std::string_view text);

// Number of scalars; each maximal invalid subpart counts as one.
std::size_t count_scalars(std::string_view text);

// The longest prefix of `text` with at most `max_scalars` scalars; never splits a sequence.
std::string_view cut_to_scalars(std::string_view text, std::size_t max_scalars);

// The longest prefix of `text` with at most `max_units` units that doesn't end inside a surrogate pair.
std::u16string_view cut_to_units(std::u16string_view text, std::size_t max_units);

// "1 item", "3 items": a count with the word that goes with it.
std::string plural(std::size_t n, std::string_view one, std::string_view many);

// "a", "a and b", "a, b and c".
std::string joined_with_and(const std::vector<std::string>& parts);

}  // namespace tavrin
