#include "platform/text/unicode_case.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

std::u32string lower(char32_t c) {
    const CaseMapping m = to_lower_full(c);
    return std::u32string(m.view());
}
std::u32string upper(char32_t c) {
    const CaseMapping m = to_upper_full(c);
    return std::u32string(m.view());
}

struct CaseRow {
    char32_t in;
    std::u32string lower;
    std::u32string upper;
};

TEST(UnicodeCase, MapsSingleCodePoints) {
    const CaseRow rows[] = {
        {U'A', U"a", U"A"},
        {U'z', U"z", U"Z"},
        {U'7', U"7", U"7"},
        {U'\u00C9', U"\u00E9", U"\u00C9"},            // É
        {U'\u00DF', U"\u00DF", U"SS"},                // ß has no lower form and a two-letter upper
        {U'\u0130', U"i\u0307", U"\u0130"},           // İ lowers to i + combining dot
        {U'\u0131', U"\u0131", U"I"},                 // dotless ı
        {U'\u0100', U"\u0101", U"\u0100"},            // Ā, start of an alternating block
        {U'\u0101', U"\u0101", U"\u0100"},            // ā, the gap of that block for lower-casing
        {U'\u012E', U"\u012F", U"\u012E"},            // Į, end of that block
        {U'\u0178', U"\u00FF", U"\u0178"},            // Ÿ
        {U'\u00FF', U"\u00FF", U"\u0178"},            // ÿ
        {U'\u00B5', U"\u00B5", U"\u039C"},            // micro sign
        {U'\u0149', U"\u0149", U"\u02BCN"},           // ŉ
        {U'\uFB03', U"\uFB03", U"FFI"},               // ﬃ
        {U'\u01C5', U"\u01C6", U"\u01C4"},            // ǅ title case
        {U'\u03A3', U"\u03C3", U"\u03A3"},            // Σ: no final-sigma context per code point
        {U'\u0414', U"\u0434", U"\u0414"},            // Д
        {U'\u1E9E', U"\u00DF", U"\u1E9E"},            // ẞ
        {U'\u2160', U"\u2170", U"\u2160"},            // Roman numeral one
        {U'\uA7AE', U"\u026A", U"\uA7AE"},            // a large negative offset
        {U'\U00010400', U"\U00010428", U"\U00010400"}, // Deseret, beyond the BMP
        {U'\u4E2D', U"\u4E2D", U"\u4E2D"},            // CJK stays
        {U'\U0010FFFF', U"\U0010FFFF", U"\U0010FFFF"},
    };
    for (const CaseRow& r : rows) {
        SCOPED_TRACE(static_cast<std::uint32_t>(r.in));
        EXPECT_EQ(lower(r.in), r.lower);
        EXPECT_EQ(upper(r.in), r.upper);
    }
}

TEST(UnicodeCase, Utf8Helpers) {
    EXPECT_EQ(to_upper_utf8("stra\u00DFe \u00E9t\u00E9"), "STRASSE \u00C9T\u00C9");
    EXPECT_EQ(to_lower_utf8("\u0130STANBUL"), "i\u0307stanbul");
    EXPECT_EQ(to_upper_utf8("a\xFF" "b"), "A\uFFFD" "B");
}

// The generated tables against the database itself, code point by code point.
std::ifstream open_ucd(const std::string& name) {
    for (const char* dir : {"/usr/share/unicode/", "Z:/usr/share/unicode/"}) {
        std::ifstream f(std::string(dir) + name);
        if (f) return f;
    }
    return {};
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

char32_t hex(const std::string& s) { return static_cast<char32_t>(std::stoul(s, nullptr, 16)); }

TEST(UnicodeCase, AgreesWithTheCharacterDatabase) {
    std::ifstream special = open_ucd("SpecialCasing.txt");
    std::ifstream data = open_ucd("UnicodeData.txt");
    if (!special || !data) GTEST_SKIP() << "unicode-data files not reachable from this test";

    std::map<char32_t, std::u32string> special_lower, special_upper;
    for (std::string line; std::getline(special, line);) {
        line = line.substr(0, line.find('#'));
        const auto f = split(line, ';');
        if (f.size() < 4) continue;
        if (f.size() >= 5 && f[4].find_first_not_of(' ') != std::string::npos) continue;  // conditional
        const char32_t code = hex(f[0]);
        auto seq = [](const std::string& s) {
            std::u32string out;
            std::stringstream ss(s);
            for (std::string h; ss >> h;) out.push_back(hex(h));
            return out;
        };
        special_lower[code] = seq(f[1]);
        special_upper[code] = seq(f[3]);
    }
    ASSERT_GT(special_upper.size(), 90u);

    std::map<char32_t, std::u32string> want_lower, want_upper;
    for (std::string line; std::getline(data, line);) {
        const auto f = split(line, ';');
        ASSERT_GE(f.size(), 14u) << line;
        const char32_t code = hex(f[0]);
        if (!f[13].empty()) want_lower[code] = std::u32string(1, hex(f[13]));
        if (!f[12].empty()) want_upper[code] = std::u32string(1, hex(f[12]));
    }
    ASSERT_GT(want_lower.size(), 1000u);
    for (const auto& [code, seq] : special_lower) want_lower[code] = seq;
    for (const auto& [code, seq] : special_upper) want_upper[code] = seq;

    // Every code point, so the gaps between packed runs are covered too.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto l = want_lower.find(c);
        const auto u = want_upper.find(c);
        const std::u32string self(1, c);
        ASSERT_EQ(lower(c), l == want_lower.end() ? self : l->second) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(upper(c), u == want_upper.end() ? self : u->second) << std::hex << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
}  // namespace tavrin
