#include "platform/text/unicode_case.hpp"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.hpp"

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

TEST(FoldForSearch, FoldsCaseAndAccents) {
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"CAFE", "cafe"},
        {"Beta caf\u00E9", "beta cafe"},
        {"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5", "aaaaaa"},
        {"\u0130stanbul", "istanbul"},          // i + U+0307, the mark dropped
        {"e\u0301\u0300", "e"},                  // combining marks go
        {"\u0104\u0106\u010E\u0118\u011E\u0124", "acdegh"},
        {"\u0141\u00D8\u0150\u0158\u0160\u0162", "loorst"},
        {"\u0218\u021A\u0174\u0176\u0179\u017B", "stwyzz"},
        {"\u0110\u0126\u0131\u013F\u0166\u01FE", "dhilto"},  // no decomposition, or one to such a letter
        {"Vi\u1EC7t", "viet"},                    // two marks in one letter
        {"VI\u1EC6T", "viet"},
        {"Vie\u0323\u0302t", "viet"},            // the same, decomposed
        {"\u1EBD", "e"},
        {"\u0386\u03AC\u03AD\u0390", "\u03B1\u03B1\u03B5\u03B9"},  // Greek tonos, dialytika
        {"\u1F00\u03B8\u1FC6\u03BD\u03B1\u03B9", "\u03B1\u03B8\u03B7\u03BD\u03B1\u03B9"},
        {"\u03A3\u03C2", "\u03C3\u03C3"},        // final sigma folds to sigma
        {"\u1FB3", "\u03B1\u03B9"},              // ypogegrammeni folds to iota...
        {"\u03B1\u0345", "\u03B1\u03B9"},        // ...precomposed or not
        {"Stra\u00DFe", "strasse"},
        {"\u1E9E", "ss"},
        {"\uFB01", "fi"},
        {"\u00E6\u0153\u00F0\u00FE\u014B", "\u00E6\u0153\u00F0\u00FE\u014B"},  // letters of their own
        {"\u00C6\u0152", "\u00E6\u0153"},       // folded only
        {"\u212B\u2126\u212A", "a\u03C9k"},       // Angstrom, Ohm, Kelvin signs
        {"\u0401\u0439", "\u0435\u0438"},        // Cyrillic: Ё and й decompose too
        {"\u304C\u304B\u3099", "\u304B\u304B"},  // kana with a voicing mark, precomposed or not
        {"\u0958\u0915\u093C", "\u0915\u0915"},  // Devanagari nukta
        {"\u0BCA", "\u0BC6\u0BBE"},              // a spacing vowel sign stays
        {"\uD55C\uAE00", "\uD55C\uAE00"},        // Hangul stays
        {"\u03A3\u0391", "\u03C3\u03B1"},
        {"Tab\t42 .,!", "tab\t42 .,!"},
        {"a\u0363", "a"},                        // inside U+0300..U+036F: dropped
        {"a\u1AB0", "a\u1AB0"},                  // a mark no decomposition has: kept
        {"\xC3", "\uFFFD"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(fold_for_search(r.in), r.out);
    }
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

std::u32string sequence(const std::string& hex_list) {
    std::u32string out;
    std::stringstream ss(hex_list);
    for (std::string h; ss >> h;) out.push_back(hex(h));
    return out;
}

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

// Search's fold of every code point, from the database's case folding and decompositions, and
// folding its own result again changes nothing.
TEST(FoldForSearch, AgreesWithTheCharacterDatabase) {
    std::ifstream folding = open_ucd("CaseFolding.txt");
    std::ifstream data = open_ucd("UnicodeData.txt");
    if (!folding || !data) GTEST_SKIP() << "unicode-data files not reachable from this test";

    std::map<char32_t, std::u32string> fold;
    for (std::string line; std::getline(folding, line);) {
        const auto f = split(line.substr(0, line.find('#')), ';');
        if (f.size() < 3) continue;
        if (f[1] == " C" || f[1] == " F") fold[hex(f[0])] = sequence(f[2]);
    }
    ASSERT_GT(fold.size(), 1400u);

    std::map<char32_t, std::u32string> canonical;
    std::map<char32_t, std::string> category;
    for (std::string line; std::getline(data, line);) {
        const auto f = split(line, ';');
        ASSERT_GE(f.size(), 6u) << line;
        category[hex(f[0])] = f[2];
        if (!f[5].empty() && f[5][0] != '<') canonical[hex(f[0])] = sequence(f[5]);
    }
    ASSERT_GT(canonical.size(), 2000u);
    const auto full = [&](char32_t c, const auto& self) -> std::u32string {
        const auto it = canonical.find(c);
        if (it == canonical.end()) return std::u32string(1, c);
        std::u32string out;
        for (char32_t d : it->second) out += self(d, self);
        return out;
    };
    std::set<char32_t> marks;
    for (char32_t m = 0x300; m <= 0x36F; ++m) marks.insert(m);
    for (const auto& [code, parts] : canonical) {
        const std::u32string d = full(code, full);
        for (std::size_t i = 1; i < d.size(); ++i) {
            if (category[d[i]] == "Mn") marks.insert(d[i]);
        }
    }
    const std::map<char32_t, char32_t> undecomposed = {{0xF8, 'o'},  {0x111, 'd'}, {0x127, 'h'}, {0x131, 'i'},
                                                       {0x140, 'l'}, {0x142, 'l'}, {0x167, 't'}};

    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto folded = fold.find(c);
        std::u32string want;
        for (char32_t f : folded == fold.end() ? std::u32string(1, c) : folded->second) {
            for (char32_t d : full(f, full)) {
                if (marks.count(d) != 0) continue;
                const auto base = undecomposed.find(d);
                want.push_back(base == undecomposed.end() ? d : base->second);
            }
        }
        const std::string got = fold_for_search(utf8(std::u32string(1, c)));
        ASSERT_EQ(got, utf8(want)) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(fold_for_search(got), got) << std::hex << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
}  // namespace tavrin
