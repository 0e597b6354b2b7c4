/*
 * Checks how a build number is read from the raw bytes of a registry string and how the version is
 * put together from its parts. reg_buffer lays out the bytes, and a table of cases pairs them with
 * a reported byte count that may disagree with the text. Text that isn't a plain decimal number
 * within 32 bits gives 0.
 */
#include "platform/sys/windows_version.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

// A zeroed 64-byte registry buffer holding `units` as UTF-16 LE, as RegGetValueW leaves it.
std::array<std::uint8_t, kBuildNumberBufferBytes> reg_buffer(const std::u16string& units) {
    std::array<std::uint8_t, kBuildNumberBufferBytes> buffer{};
    // Stops where a unit's second byte would fall outside the buffer, so longer text is cut at 32
    // units. Bytes not written stay 0.
    for (std::size_t i = 0; i < units.size() && 2 * i + 1 < buffer.size(); ++i) {
        // Low byte first: U+0662 becomes 62 06.
        buffer[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        buffer[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return buffer;
}

// Text and count are separate fields so that a case can make them disagree.
struct BuildCase {
    const char* name;
    std::u16string stored;       // what the buffer holds (without the terminator)
    std::uint32_t reported;      // the byte count Windows reported
    std::uint32_t expected;
};

class BuildNumberTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildNumberTest, ReadsTheReportedUnits) {
    const BuildCase& c = GetParam();
    EXPECT_EQ(build_number_from_reg_sz(reg_buffer(c.stored), c.reported), c.expected);
}

// The byte count for a text and its terminator: 5 units give 2 * 5 + 2 = 12.
constexpr std::uint32_t with_terminator(std::size_t units) { return static_cast<std::uint32_t>(2 * units + 2); }

// The count is halved, rounding down, and one unit is taken off for the terminator. So 8 bytes are
// 4 units and leave 3, "226"; 11 bytes are 5 units and leave 4, "2263". 4294967296 is one more
// than 32 bits hold, hence 0. The literals with zeros are split so that \0 and the digits after it
// aren't read as one octal escape, and their lengths are given so the zeros are kept. The names
// become test names, so they use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildNumberTest,
    ::testing::Values(
        BuildCase{"windows_11", u"22631", with_terminator(5), 22631},
        BuildCase{"leading_plus", u"+19045", with_terminator(6), 19045},
        BuildCase{"not_a_number", u"22631a", with_terminator(6), 0},
        BuildCase{"empty", u"", with_terminator(0), 0},
        BuildCase{"lone_plus", u"+", with_terminator(1), 0},
        BuildCase{"minus", u"-1", with_terminator(2), 0},
        BuildCase{"blank_is_not_trimmed", u" 22631", with_terminator(6), 0},
        BuildCase{"nuls_trimmed_at_both_ends", std::u16string(u"\0\0" u"22000\0", 8), with_terminator(8), 22000},
        BuildCase{"nul_inside_is_not_a_digit", std::u16string(u"22\0" u"000", 6), with_terminator(6), 0},
        BuildCase{"largest", u"4294967295", with_terminator(10), 4294967295u},
        BuildCase{"too_large", u"4294967296", with_terminator(10), 0},
        BuildCase{"unpaired_surrogate", u"2263\xD800", with_terminator(5), 0},
        BuildCase{"other_script_digits", u"\u0662\u0662", with_terminator(2), 0},
        // The count decides how much is read, not the terminator in the buffer.
        BuildCase{"count_cuts_the_text", u"22631", with_terminator(3), 226},
        BuildCase{"count_under_two_bytes", u"22631", 1, 0},
        BuildCase{"count_zero", u"22631", 0, 0},
        BuildCase{"odd_count_rounds_down", u"22631", 11, 2263},
        // A count beyond the buffer reads at most its 32 units.
        BuildCase{"count_beyond_the_buffer", u"7", 4000, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsVersionTest, MissingMajorCountsAsTen) {
    // A major of 0 stands for "not there" and becomes 10. Minor and build pass through unchanged,
    // as the next case shows with 3 and 22631.
    EXPECT_EQ(version_from_registry(0, 0, 0), (WindowsVersion{10, 0, 0}));
    EXPECT_EQ(version_from_registry(0, 3, 22631), (WindowsVersion{10, 3, 22631}));
    EXPECT_EQ(version_from_registry(6, 3, 9600), (WindowsVersion{6, 3, 9600}));
}

}  // namespace
}  // namespace tavrin::testing
