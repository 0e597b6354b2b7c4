// The byte readers and writers agree, and each rounding of seconds keeps to its side.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/le_bytes.hpp"
#include "base/seconds.hpp"

namespace tavrin {
namespace {

// The leading "x" shifts the later fields, so the 16-bit value starts at offset 1 and the 32-bit
// one at offset 3, neither of them aligned.
TEST(LeBytes, ReadBackWhatWasWrittenAtAnyOffset) {
    std::string bytes = "x";
    put_u16(bytes, 0xBEEF);
    put_u32(bytes, 0x80FF'0102u);
    EXPECT_EQ(bytes, std::string("x\xEF\xBE\x02\x01\xFF\x80", 7));
    EXPECT_EQ(get_u16(bytes, 1), 0xBEEFu);
    EXPECT_EQ(get_u32(bytes, 3), 0x80FF'0102u);
    // Offset 2 straddles both fields: bytes BE 02 01 FF, lowest first, make 0xFF0102BE.
    EXPECT_EQ(get_u32(bytes, 2), 0xFF01'02BEu);
    EXPECT_EQ(get_u16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 5), 0x80FFu);
}

TEST(Seconds, EachRoundingTable) {
    using std::chrono::milliseconds;
    struct Case {
        std::int64_t ms, nearest, up;
    };
    // The cases sit on both sides of each edge: 499 ms rounds to 0 and 500 ms to 1, while
    // seconds_up leaves 1000 ms at 1 and takes 1001 ms to 2.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{499, 0, 1}, Case{500, 1, 1}, Case{999, 1, 1},
                         Case{1000, 1, 1}, Case{1001, 1, 2}, Case{1499, 1, 2}, Case{1500, 2, 2}, Case{60'000, 60, 60}}) {
        EXPECT_EQ(seconds_nearest(milliseconds(c.ms)), c.nearest) << c.ms;
        EXPECT_EQ(seconds_up(milliseconds(c.ms)), c.up) << c.ms;
    }
    EXPECT_EQ(seconds_down(0.999), 0u);
    EXPECT_EQ(seconds_down(65.9), 65u);
    EXPECT_EQ(seconds_down(-3.0), 0u);
    EXPECT_EQ(seconds_down(std::nan("")), 0u);
    // Infinity answers 0 just as NaN does, but a finite value too large for 64 bits stops at the
    // maximum.
    EXPECT_EQ(seconds_down(std::numeric_limits<double>::infinity()), 0u);
    EXPECT_EQ(seconds_down(1e30), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace tavrin
