/*
 * Checks the conversions between UTF-8, UTF-16 and wide strings, and the helpers for white space,
 * cutting, decimals and paths that go with them. The tests mostly run tables of literal bytes
 * through one function and compare the exact result, with the case's name or input in the failure
 * message. The converters are expected to put U+FFFD in place of broken input, while the decimal
 * parser reports failure by an empty optional and the sequence length by 0. No test leaves state
 * for another, and only the path test touches the disk, in a scratch folder.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

std::u16string fffd(std::size_t n) { return std::u16string(n, u'\uFFFD'); }

struct Utf8Case {
    const char* name;
    // Filled from plain literals, so a NUL byte inside a case would end its input there.
    std::string input;
    std::u16string expected;
};

// A subpart is the longest start of a sequence that could still have become valid. F0 9F 98 before
// z is one such start and gives one U+FFFD, while E0 80 80 gives three, because 80 can never
// follow E0.
TEST(Utf8ToUtf16, DecodesValidAndReplacesEachMaximalInvalidSubpart) {
    const std::vector<Utf8Case> cases = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"replacement char itself", "\xEF\xBF\xBD", u"\uFFFD"},
        // The Unicode standard's own example for maximal subparts.
        {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"lone continuation", "\x80", fffd(1)},
        {"overlong two bytes", "\xC0\x80", fffd(2)},
        {"overlong three bytes", "\xE0\x80\x80", fffd(3)},
        {"encoded surrogate", "\xED\xA0\x80", fffd(3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd(4)},
        {"F5 lead", "\xF5\x80", fffd(2)},
        {"truncated three-byte at end", "a\xE2\x82", u"a\uFFFD"},
        {"truncated four-byte before ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"lead followed by lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
        {"FF byte", "x\xFFy", u"x\uFFFDy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_utf16(c.input), c.expected) << c.name;
        // Validity is derived from the same table: only well-formed input comes back unchanged
        // from its expected text. The byte 80 expects U+FFFD, which encodes as EF BF BD, so it
        // must be invalid; EF BF BD itself comes back equal and must be valid.
        EXPECT_EQ(is_valid_utf8(c.input), utf16_to_utf8(c.expected) == c.input) << c.name;
    }
}

TEST(Utf16ToUtf8, ReplacesUnpairedSurrogates) {
    const struct {
        const char* name;
        std::u16string input;
        std::string expected;
    } cases[] = {
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high at end", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {"lone high before bmp", std::u16string{char16_t(0xD83D), u'b'}, "\xEF\xBF\xBD" "b"},
        {"lone low", std::u16string{char16_t(0xDE00), u'c'}, "\xEF\xBF\xBD" "c"},
        {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.input), c.expected) << c.name;
}

TEST(Utf8Utf16, EveryScalarRoundTrips) {
    std::string utf8;
    std::u32string scalars;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogate code points are not scalars and have no well-formed UTF-8, so appending them
        // would break the validity check below. That leaves 1,114,112 - 2,048 = 1,112,064 scalars.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        append_utf8(utf8, c);
        scalars.push_back(c);
    }
    ASSERT_TRUE(is_valid_utf8(utf8));
    const std::u16string utf16 = utf8_to_utf16(utf8);
    EXPECT_EQ(utf16_to_utf8(utf16), utf8);
    EXPECT_EQ(wide_to_utf8(utf8_to_wide(utf8)), utf8);
    EXPECT_EQ(count_scalars(utf8), scalars.size());
    // Surrogate pairs: every scalar above the BMP takes two units.
    EXPECT_EQ(utf16.size(), scalars.size() + (0x110000 - 0x10000));
}

TEST(Wide, UsesUtf16WhereWcharHasSixteenBits) {
    const std::wstring wide = utf8_to_wide("\xF0\x9F\x98\x80");
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00. With a wider wchar_t the scalar is one unit.
    if constexpr (sizeof(wchar_t) == 2) {
        ASSERT_EQ(wide.size(), 2u);
        EXPECT_EQ(static_cast<unsigned>(wide[0]), 0xD83Du);
        EXPECT_EQ(static_cast<unsigned>(wide[1]), 0xDE00u);
        const std::wstring lone{static_cast<wchar_t>(0xDC00)};
        EXPECT_EQ(wide_to_utf8(lone), "\xEF\xBF\xBD");
    } else {
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(static_cast<unsigned>(wide[0]), 0x1F600u);
    }
}

TEST(Path, NonAsciiNameReachesTheFileSystemAsUnicode) {
    // The literal is split where a letter such as c or d follows an escape, since it would
    // otherwise be read as another hex digit.
    const std::string name = "Daten-\xC3\x9C" "n\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9-\xE6\x95\xB0\xE6\x8D\xAE";
    const testing::ScratchDir dir("text-test");
    { std::ofstream(dir.path() / path_from_utf8(name)) << "x"; }

    // The name is taken from the folder listing, because opening the file again through the same
    // conversion would succeed even if that conversion were wrong.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        found.push_back(path_to_utf8(entry.path().filename()));
    EXPECT_EQ(found, std::vector<std::string>{name});
#ifdef _WIN32
    EXPECT_EQ(path_from_utf8(name).native(), L"Daten-\u00DCn\u00EFc\u00F8d\u00E9-\u6570\u636E");
#endif
    EXPECT_EQ(path_to_utf8(path_from_utf8(name)), name);
}

TEST(WhiteSpace, ExactlyTheTwentyFiveCodePoints) {
    const char32_t expected[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    std::vector<char32_t> found;
    // The scan also asks about the surrogate range, which must answer false. It finds code points
    // in rising order, so the table above has to stay sorted.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (is_white_space(c)) found.push_back(c);
    EXPECT_EQ(found, std::vector<char32_t>(std::begin(expected), std::end(expected)));
}

TEST(WhiteSpace, TrimKeepsInnerSpaceAndNonSpaceFormatCharacters) {
    EXPECT_EQ(trim_white_space(" \t\xE3\x80\x80" "a b\xC2\xA0\n"), "a b");
    EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "x\xEF\xBB\xBF"), "\xE2\x80\x8B" "x\xEF\xBB\xBF");  // ZWSP, BOM
    // U+2028 between two spaces: a text of white space alone trims to nothing.
    EXPECT_EQ(trim_white_space(" \xE2\x80\xA8 "), "");
    EXPECT_EQ(trim_white_space(" \xE2\x80 "), "\xE2\x80");  // invalid bytes are not space
}

TEST(Scalars, CountAndCutNeverSplitASequence) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    EXPECT_EQ(count_scalars(text), 5u);
    // Byte offsets after 0, 1, 2... scalars of 1, 2, 3, 4 and 1 bytes. The repeated 11 asks for
    // six scalars where there are five, which gives the whole text.
    const std::size_t ends[] = {0, 1, 3, 6, 10, 11, 11};
    for (std::size_t n = 0; n < std::size(ends); ++n) {
        EXPECT_EQ(cut_to_scalars(text, n), text.substr(0, ends[n])) << n;
        EXPECT_TRUE(is_valid_utf8(cut_to_scalars(text, n))) << n;
    }
    // An invalid subpart counts as one scalar and is kept whole.
    const std::string broken = "\xF0\x9F\x98" "b";
    EXPECT_EQ(count_scalars(broken), 2u);
    // Cutting repairs nothing: the three broken bytes stay as they are, so the result is valid
    // only when the input was.
    EXPECT_EQ(cut_to_scalars(broken, 1), "\xF0\x9F\x98");
    EXPECT_EQ(count_scalars(""), 0u);
    EXPECT_EQ(cut_to_scalars("", 3), "");
}

TEST(Scalars, CutToUnitsNeverEndsInsideASurrogatePair) {
    const std::u16string text = u"a\U0001F600b";  // a, a pair, b
    // A limit of 2 would fall between the halves of the pair, so it gives one unit, as a limit of
    // 1 does; 3 takes the pair whole.
    const std::size_t ends[] = {0, 1, 1, 3, 4, 4};
    for (std::size_t n = 0; n < std::size(ends); ++n) EXPECT_EQ(cut_to_units(text, n), text.substr(0, ends[n])) << n;
}

TEST(Decimal, ParseTable) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expected;
    };
    // One leading plus and leading zeros are accepted; a minus, even before 0, and a trailing
    // space are not. 4294967296 is one above the range, and the twenty nines would overflow even
    // 64 bits.
    const std::vector<Case> cases = {
        {"0", 0u},          {"+0", 0u},   {"007", 7u},       {"4294967295", 4294967295u},
        {"4294967296", {}}, {"", {}},     {"+", {}},         {"++1", {}},
        {"-0", {}},         {"1 ", {}},   {"99999999999999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal_u32(c.text), c.expected) << '"' << c.text << '"';
}

// Only the first sequence counts, so C3 A9 x gives 2. Empty, truncated and malformed starts all
// give 0, so a loop that advances by this length must handle 0 itself or it would stand still.
TEST(Scalars, SequenceLengthOfWellFormedAndBrokenStarts) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"", 0},           {"a", 1},             {"\xC3\xA9x", 2},       {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4}, {"\xC3", 0},          {"\xE2\x82", 0},        {"\xC0\x80", 0},
        {"\xE0\x80\x80", 0}, {"\xED\xA0\x80", 0},   {"\xF4\x90\x80\x80", 0}, {"\x80", 0},
        {"\xE2\x28\xAC", 0}, {"\xF5\x80\x80\x80", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_sequence_length(c.text), c.length) << ::testing::PrintToString(c.text);
}


}  // namespace
}  // namespace tavrin
