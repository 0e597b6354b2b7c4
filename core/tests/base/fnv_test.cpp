#include "base/fnv.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

static_assert(fnv1a64("") == kFnvOffsetBasis);
static_assert(fnv1a64("a") == 0xaf63dc4c8601ec8cULL);

TEST(Fnv1a64, KnownVectors) {
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(fnv1a64(std::string_view("\0", 1)), 0xaf63bd4c8601b7dfULL);
    // Bytes above 0x7F are taken unsigned.
    EXPECT_EQ(Fnv1a64{}.add("abc").add_byte(0xFF).hash, 0xfc182483ee0806dcULL);
    EXPECT_EQ(Fnv1a64{}.add("ab").add("c").hash, fnv1a64("abc"));
    EXPECT_NE(fnv1a64("abc"), fnv1a64("abC"));
}

TEST(Fnv1a64, HexHasSixteenLowerCaseDigits) {
    EXPECT_EQ(hex16(0), "0000000000000000");
    EXPECT_EQ(hex16(0x1), "0000000000000001");
    EXPECT_EQ(hex16(0xfc182483ee0806dcULL), "fc182483ee0806dc");
    EXPECT_EQ(hex16(0xFFFFFFFFFFFFFFFFULL), "ffffffffffffffff");
    EXPECT_EQ(hex16(0x00ABCDEF00000000ULL), "00abcdef00000000");
}

}  // namespace
}  // namespace tavrin
