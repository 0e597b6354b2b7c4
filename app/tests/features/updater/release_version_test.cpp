// Release versions, their order, and the Windows version a release needs.
#include "features/updater/release_version.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Tables of texts drive the checks on parsing and ordering. An expected value is an optional, so
// std::nullopt says the text must be refused, and one comparison of whole optionals covers both
// acceptance and the parsed numbers. The ordering test sends its texts through parse_version
// first, so a fault in parsing can show up there as well. Each table is local to its test and no
// state is shared.
struct VersionCase {
    const char* text;
    std::optional<ReleaseVersion> expected;
};

TEST(ParseVersion, ThreeNumbersAndAnyPreReleaseText) {
    // Longer than the 32- and 33-character rows below, to show that the pre-release text has no
    // limit near those lengths.
    const std::string long_pre(200, 'x');
    // A number may have nine digits but not ten, although 1234567890 would still fit a signed
    // 32-bit integer. Leading zeros are dropped, so "01.0.2" gives 1, 0, 2. "1.0.0--" splits at
    // its first hyphen and keeps "-", while "1.0.0-" has nothing after it and is refused. In
    // "1.0.0+5-beta" the "+5" stands before the hyphen, among the numbers, so that is refused too.
    const VersionCase cases[] = {
        {"1.0.2", ReleaseVersion{1, 0, 2, std::nullopt}},
        {"1.0.2-beta.2", ReleaseVersion{1, 0, 2, "beta.2"}},
        {"1.0.0-beta-2", ReleaseVersion{1, 0, 0, "beta-2"}},
        {"01.0.2", ReleaseVersion{1, 0, 2, std::nullopt}},
        {"999999999.0.0", ReleaseVersion{999999999, 0, 0, std::nullopt}},
        {"1.0.0--", ReleaseVersion{1, 0, 0, "-"}},
        // Everything after the first hyphen is the pre-release text, whatever it holds.
        {"1.0.0-beta+5", ReleaseVersion{1, 0, 0, "beta+5"}},
        {"1.1.0-rc_1", ReleaseVersion{1, 1, 0, "rc_1"}},
        {"1.0.0-12345678901234567890123456789012", ReleaseVersion{1, 0, 0, "12345678901234567890123456789012"}},
        {"1.0.0-123456789012345678901234567890123", ReleaseVersion{1, 0, 0, "123456789012345678901234567890123"}},
        {"1.0.0-beta.", ReleaseVersion{1, 0, 0, "beta."}},
        {"1.0.0-beta..1", ReleaseVersion{1, 0, 0, "beta..1"}},
        {"1.0.0-beta 1", ReleaseVersion{1, 0, 0, "beta 1"}},
        {"1.0.0-b\xC3\xA9ta", ReleaseVersion{1, 0, 0, "b\xC3\xA9ta"}},
        {"1.0.0-../../evil", ReleaseVersion{1, 0, 0, "../../evil"}},
        {"1.0.0-a\\b:c", ReleaseVersion{1, 0, 0, "a\\b:c"}},
        {"1.0", std::nullopt},
        {"1.0.0.0", std::nullopt},
        {"a.b.c", std::nullopt},
        {"1.0.0-", std::nullopt},
        {"v1.0.0-", std::nullopt},
        {"v1.0.0", std::nullopt},
        {"1..0", std::nullopt},
        {"1.0.", std::nullopt},
        {"1.0.0+5", std::nullopt},
        {"1.0.0+5-beta", std::nullopt},
        {" 1.0.0", std::nullopt},
        {"1.0.0 ", std::nullopt},
        {"1234567890.0.0", std::nullopt},
        {"", std::nullopt},
        {"-beta", std::nullopt},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
    }
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(parse_version("2.0.0-" + long_pre), (ReleaseVersion{2, 0, 0, long_pre}));
}

struct OrderCase {
    const char* first;
    const char* second;
    int expected;  // sign
};

// Lets compare_versions return any magnitude, since only its sign is checked.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(CompareVersions, OrdersNumbersThenPreReleases) {
    // Runs of digits compare as numbers, so beta.2 comes before beta.10 and a10b after a9c. The
    // 20- and 21-digit rows are too large for 64 bits, so that comparison can't go through an
    // integer conversion. Zero padding makes no difference: beta.01 equals beta.1.
    const OrderCase cases[] = {
        {"1.0.0-beta.2", "1.0.0-beta.10", -1},
        {"1.0.0-beta.10", "1.0.0", -1},
        {"1.1.0", "1.10.0", -1},
        {"1.10.0", "2.0.0", -1},
        {"1.0.0-rc.1", "1.0.0-rc1", -1},
        {"1.0.0-beta.01", "1.0.0-beta.1", 0},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-beta", -1},
        {"1.0.0-1", "1.0.0-beta", -1},
        {"0.9.0", "1.0.0", -1},
        {"1.0.0", "1.0.0-beta.1", 1},
        {"1.0.2", "01.00.002", 0},
        {"1.0.0-beta", "1.0.0-beta", 0},
        {"1.0.0-00", "1.0.0-0", 0},
        {"1.0.0-a10b", "1.0.0-a9c", 1},
        {"1.0.0-100000000000000000000", "1.0.0-99999999999999999999", 1},
        {"1.0.0-B", "1.0.0-a", -1},
        {"1.0.0-beta.1", "1.0.0-beta", 1},
        {"2.0.0", "1.999999999.999999999", 1},
        {"1.0.3", "1.0.2", 1},
        {"1.0.0-beta+5", "1.0.0-beta+6", -1},
        {"1.0.0-beta+5", "1.0.0-beta.5", -1},  // "+" is a smaller byte than "."
        {"1.0.0-beta+5", "1.0.0", -1},
        {"1.1.0-rc_1", "1.1.0-rc_2", -1},
        {"1.1.0-rc_1", "1.1.0-rc.1", 1},  // "_" is a greater byte than "."
        {"1.0.0-rc.10", "1.0.0-rc.9", 1},
        {"1.0.0-\xC3\xA9", "1.0.0-z", 1},  // bytes compare unsigned
        {"1.0.0-12345678901234567890123456789012x", "1.0.0-12345678901234567890123456789012", 1},
    };
    for (const OrderCase& c : cases) {
        auto a = parse_version(c.first);
        auto b = parse_version(c.second);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(a && b) << c.first << " " << c.second;
        EXPECT_EQ(sign(compare_versions(*a, *b)), c.expected) << c.first << " vs " << c.second;
        // Swapping the sides must flip the sign, and equal versions must stay at 0.
        EXPECT_EQ(sign(compare_versions(*b, *a)), -c.expected) << c.second << " vs " << c.first;
    }
}

struct WindowsCase {
    const char* text;
    std::optional<std::vector<std::uint64_t>> expected;
};

TEST(ParseWindowsVersion, OneToThreeNumbers) {
    // A missing part isn't filled in: "10.0" gives two numbers, not three. 18446744073709551615 is
    // the largest 64-bit value, and one more is refused instead of wrapping to 0.
    const WindowsCase cases[] = {
        {"10.0.19041", std::vector<std::uint64_t>{10, 0, 19041}},
        {"10.0", std::vector<std::uint64_t>{10, 0}},
        {"10", std::vector<std::uint64_t>{10}},
        {"18446744073709551615", std::vector<std::uint64_t>{18446744073709551615ull}},
        {"10.0.19041.1", std::nullopt},
        {"10..0", std::nullopt},
        {"10.0 ", std::nullopt},
        {" 10.0", std::nullopt},
        {"", std::nullopt},
        {"ten", std::nullopt},
        {"+10", std::nullopt},
        {"10.", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    for (const WindowsCase& c : cases) {
        EXPECT_EQ(parse_windows_version(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tavrin
