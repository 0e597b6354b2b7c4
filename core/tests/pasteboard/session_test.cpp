// Whether change counts of two clipboard sessions can be compared.
#include <gtest/gtest.h>

#include <limits>

#include "pasteboard/pasteboard.hpp"
#include "pasteboard/test_pasteboard.hpp"

namespace tavrin {
namespace {

// Sessions match when their logon ids are equal and not empty and their start times lie at most
// system_start_slack_ms apart. A gap of exactly the slack still matches; one more doesn't.
TEST(PasteboardSessions, SameLogonAndSystemStartWithinTheClocksSlack) {
    constexpr std::int64_t started = 1'767'225'600'000;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        PasteboardSession a;
        PasteboardSession b;
        bool same;
    };
    // The row with both ends of the range is there because max - min doesn't fit in 64 signed
    // bits, and such an overflow is undefined behaviour.
    const Case cases[] = {
        {"the same", {"00000000000a1b2c", started}, {"00000000000a1b2c", started}, true},
        {"the clock set back a little since", {"0000000a1b2c", started}, {"0000000a1b2c", started - 1500}, true},
        {"just within the slack", {"l", started}, {"l", started + system_start_slack_ms}, true},
        {"the system started again", {"l", started}, {"l", started + system_start_slack_ms + 1}, false},
        {"another logon", {"00000000000a1b2c", started}, {"00000000000a1b2d", started}, false},
        {"an unknown logon", {"", started}, {"", started}, false},
        {"times at both ends of the range", {"l", min}, {"l", max}, false},
        {"the earliest time twice", {"l", min}, {"l", min}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_pasteboard_session(c.a, c.b), c.same) << c.name;
        // Neither session is the reference for the other, so swapping them must not change the
        // answer.
        EXPECT_EQ(same_pasteboard_session(c.b, c.a), c.same) << c.name << ", the other way round";
    }
}

// Matching itself shows that a board reports a stable, known logon. With an empty one, the second
// check would pass without telling the boards apart.
TEST(PasteboardSessions, EachTestPasteboardIsASessionOfItsOwn) {
    FixturePasteboard one;
    FixturePasteboard two;
    EXPECT_TRUE(same_pasteboard_session(one.session(), one.session()));
    EXPECT_FALSE(same_pasteboard_session(one.session(), two.session()));
}

}  // namespace
}  // namespace tavrin
