/*
 * Pins down how often opening the clipboard is tried and how long the pauses are. open_with_retry
 * receives both the attempt and the sleep as callables, so Attempts can choose which call succeeds
 * and collect the pauses while no real time passes. The tests compare the number of calls and the
 * pauses with the schedule.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "pasteboard/open_retry.hpp"

namespace tavrin {
namespace {

using std::chrono::milliseconds;

// A test clock: records every sleep instead of sleeping.
struct Attempts {
    // run raises calls before comparing, so counting starts at 1 and 0 never matches. Keep this
    // member first, because Attempts a{3} fills it by position.
    int succeed_on = 0;  // 0: never
    int calls = 0;
    std::vector<milliseconds> sleeps;

    // Nothing is reset here, so each run needs a fresh object.
    bool run() {
        return open_with_retry([this] { return ++calls == succeed_on; },
                               [this](milliseconds d) { sleeps.push_back(d); });
    }
    milliseconds slept() const {
        milliseconds total{0};
        for (milliseconds d : sleeps) total += d;
        return total;
    }
};

// The twentieth failure is followed by a pause too: 5 * 5 + 15 * 20 = 325.
TEST(OpenRetry, GivesUpAfterTwentyCallsAnd325Milliseconds) {
    Attempts a;
    EXPECT_FALSE(a.run());
    EXPECT_EQ(a.calls, 20);
    std::vector<milliseconds> expected(5, milliseconds(5));
    expected.insert(expected.end(), 15, milliseconds(20));
    EXPECT_EQ(a.sleeps, expected);
    EXPECT_EQ(a.slept(), milliseconds(325));
}

TEST(OpenRetry, StopsAtTheFirstSuccess) {
    struct Case {
        int succeed_on;
        int sleeps;
        milliseconds slept;
    };
    // Success adds no pause, so n calls leave n - 1 sleeps; the seventh call comes after 5 * 5 +
    // 20 = 45 ms.
    const Case cases[] = {{1, 0, milliseconds(0)},
                          {3, 2, milliseconds(10)},
                          {6, 5, milliseconds(25)},
                          {7, 6, milliseconds(45)},
                          {20, 19, milliseconds(305)}};
    for (const Case& c : cases) {
        Attempts a{c.succeed_on};
        EXPECT_TRUE(a.run()) << c.succeed_on;
        EXPECT_EQ(a.calls, c.succeed_on);
        EXPECT_EQ(static_cast<int>(a.sleeps.size()), c.sleeps) << c.succeed_on;
        EXPECT_EQ(a.slept(), c.slept) << c.succeed_on;
    }
}

TEST(OpenRetry, DelayAfterEachFailure) {
    for (int failure = 1; failure <= 20; ++failure) {
        EXPECT_EQ(open_retry_delay(failure), milliseconds(failure <= 5 ? 5 : 20)) << failure;
    }
}

}  // namespace
}  // namespace tavrin
