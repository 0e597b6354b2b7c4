#include "base/text.hpp"

#include <cstdint>

namespace tavrin {

namespace {

// Allowed range of the second byte for a lead byte; the later bytes are always 80..BF.
struct LeadInfo {
    std::size_t length;  // 0: not a lead byte
    unsigned char second_lo;
    unsigned char second_hi;
};

LeadInfo lead_info(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b < 0xC2) return {0, 0, 0};
    if (b < 0xE0) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // excludes the surrogate range
    if (b < 0xF0) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b < 0xF4) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void append_utf16(std::u16string& out, char32_t scalar) {
    if (scalar < 0x10000) {
        out.push_back(static_cast<char16_t>(scalar));
    } else {
        scalar -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    }
}

// Decodes one UTF-16 step from a sequence of 16-bit units; unpaired surrogates give U+FFFD.
template <class Unit>
char32_t decode_utf16_step(const Unit* p, std::size_t n, std::size_t& used) {
    char32_t c = static_cast<char16_t>(p[0]);
    used = 1;
    if (is_high_surrogate(c)) {
        if (n >= 2) {
            char32_t low = static_cast<char16_t>(p[1]);
            if (is_low_surrogate(low)) {
                used = 2;
                return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return kReplacementChar;
    }
    if (is_low_surrogate(c)) return kReplacementChar;
    return c;
}

template <class Unit>
std::string utf16_units_to_utf8(const Unit* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::size_t used = 0;
        append_utf8(out, decode_utf16_step(p + i, n - i, used));
        i += used;
    }
    return out;
}

}  // namespace

Utf8Step decode_utf8_step(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const LeadInfo info = lead_info(s[0]);
    if (info.length == 0) return {kReplacementChar, 1};
    if (info.length == 1) return {s[0], 1};

    char32_t value = s[0] & (0xFF >> (info.length + 1));
    for (std::size_t i = 1; i < info.length; ++i) {
        const bool in_range = i == 1 ? (i < n && s[i] >= info.second_lo && s[i] <= info.second_hi)
                                     : (i < n && is_utf8_continuation(s[i]));
        // The bytes read so far form one maximal invalid subpart.
        if (!in_range) return {kReplacementChar, i};
        value = (value << 6) | (s[i] & 0x3F);
    }
    return {value, info.length};
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        if (step.scalar == kReplacementChar &&
            !(step.length == 3 && text.substr(0, 3) == "\xEF\xBF\xBD")) {
            return false;
        }
        text.remove_prefix(step.length);
    }
    return true;
}

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const LeadInfo info = lead_info(s[0]);
    if (info.length == 0 || info.length > text.size()) return 0;
    if (info.length > 1 && (s[1] < info.second_lo || s[1] > info.second_hi)) return 0;
    for (std::size_t i = 2; i < info.length; ++i) {
        if (!is_utf8_continuation(s[i])) return 0;
    }
    return info.length;
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Stop before the sum can wrap on very long digit strings.
        if (value > 0xFFFF'FFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        append_utf16(out, step.scalar);
        text.remove_prefix(step.length);
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    return utf16_units_to_utf8(text.data(), text.size());
}

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    if constexpr (sizeof(wchar_t) == 2) {
        const std::u16string u16 = utf8_to_utf16(text);
        out.assign(u16.begin(), u16.end());
    } else {
        out.reserve(text.size());
        while (!text.empty()) {
            const Utf8Step step = decode_utf8_step(text);
            out.push_back(static_cast<wchar_t>(step.scalar));
            text.remove_prefix(step.length);
        }
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view text) {
    if constexpr (sizeof(wchar_t) == 2) {
        return utf16_units_to_utf8(text.data(), text.size());
    } else {
        std::string out;
        out.reserve(text.size());
        for (wchar_t c : text) append_utf8(out, static_cast<char32_t>(c));
        return out;
    }
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(utf8_to_wide(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
    return wide_to_utf8(path.native());
#else
    return path.native();
#endif
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower_ascii(c);
    return out;
}

bool is_white_space(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    switch (c) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return false;
    }
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Step step = decode_utf8_step(text.substr(begin));
        if (!is_white_space(step.scalar)) break;
        begin += step.length;
    }
    // Scan forward to find the end of the last non-space scalar; backward decoding of
    // invalid input would disagree with the forward subparts.
    std::size_t end = begin;
    std::size_t pos = begin;
    while (pos < text.size()) {
        const Utf8Step step = decode_utf8_step(text.substr(pos));
        pos += step.length;
        if (!is_white_space(step.scalar)) end = pos;
    }
    return text.substr(begin, end - begin);
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(decode_utf8_step(text).length);
        ++count;
    }
    return count;
}

std::string_view cut_to_scalars(std::string_view text, std::size_t max_scalars) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < max_scalars && pos < text.size(); ++i) {
        pos += decode_utf8_step(text.substr(pos)).length;
    }
    return text.substr(0, pos);
}

std::u16string_view cut_to_units(std::u16string_view text, std::size_t max_units) {
    if (text.size() <= max_units) return text;
    std::size_t keep = max_units;
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    return text.substr(0, keep);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    std::string out = std::to_string(n);
    out += ' ';
    out += n == 1 ? one : many;
    return out;
}

std::string joined_with_and(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace tavrin
