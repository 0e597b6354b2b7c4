/*
 * Checks how a text with a number of seconds becomes the two delays of the update check, in
 * milliseconds. The text is trimmed and parsed as an unsigned 32-bit number; if that fails, the
 * delays are 15 and 60 seconds. Otherwise the number sets the first delay, with at least one
 * second, and the period follows it up to 60 seconds.
 */
#include "features/shell/update_delay.hpp"

#include <string>

#include <gtest/gtest.h>

#include "base/env.hpp"

namespace tavrin {
namespace {

// Trimming also covers Unicode spaces such as U+00A0 and U+3000, and one leading plus is allowed.
// 4294967295 is the largest value that fits; one more gives no value instead of wrapping to 0.
TEST(ParseTrimmedU32, AcceptsDigitsOnly) {
    struct Row {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Row rows[] = {
        {"0", 0u},          {"5", 5u},          {" 5 ", 5u},           {"+5", 5u},
        {"\t\n 42\r", 42u}, {"\u00A07\u3000", 7u}, {"007", 7u},         {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},            {"99999999999", std::nullopt},
        {"", std::nullopt}, {"   ", std::nullopt}, {"+", std::nullopt}, {"-5", std::nullopt},
        {"-0", std::nullopt}, {"++5", std::nullopt}, {"5s", std::nullopt}, {"1 000", std::nullopt},
        {"abc", std::nullopt}, {"0x10", std::nullopt}, {"\u0665", std::nullopt},  // Arabic-Indic five
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(parse_trimmed_u32(r.text), r.value);
    }
}

TEST(UpdateDelays, Table) {
    struct Row {
        std::optional<std::string_view> value;
        std::uint32_t first_ms;
        std::uint32_t period_ms;
    };
    const Row rows[] = {
        {std::nullopt, 15'000, 60'000},
        {"", 15'000, 60'000},
        {"abc", 15'000, 60'000},
        {"-5", 15'000, 60'000},
        {"99999999999", 15'000, 60'000},
        {"0", 1'000, 1'000},
        {" 5 ", 5'000, 5'000},
        {"+5", 5'000, 5'000},
        {"1", 1'000, 1'000},
        {"60", 60'000, 60'000},
        {"61", 61'000, 60'000},
        {"120", 120'000, 60'000},
        {"4294967", 4'294'967'000, 60'000},
        // Beyond what a window timer takes: cut to its maximum instead of wrapping around.
        {"4294968", 0x7FFF'FFFF, 60'000},
        {"4294967295", 0x7FFF'FFFF, 60'000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value ? std::string(*r.value) : std::string("(unset)"));
        const UpdateDelays d = update_delays(r.value);
        // The row for 4294967 lists the plain product, 4,294,967,000, which fits in 32 bits but
        // lies above the timer maximum of 2,147,483,647, so the cap is applied here.
        EXPECT_EQ(d.first_ms, std::min<std::uint32_t>(r.first_ms, 0x7FFF'FFFF));
        EXPECT_EQ(d.period_ms, r.period_ms);
    }
}

TEST(UpdateDelays, ReadsTheVariableEachTime) {
    {
        // Each value has its own block, so one setting ends before the next begins. Three
        // different answers within one process show that nothing is cached.
        ScopedEnvVar unset(std::string(kUpdateDelayVariable), std::nullopt);
        EXPECT_EQ(update_delays_from_env(), (UpdateDelays{15'000, 60'000}));
    }
    {
        ScopedEnvVar set(std::string(kUpdateDelayVariable), std::string(" 3 "));
        EXPECT_EQ(update_delays_from_env(), (UpdateDelays{3'000, 3'000}));
    }
    {
        ScopedEnvVar set(std::string(kUpdateDelayVariable), std::string("90"));
        EXPECT_EQ(update_delays_from_env(), (UpdateDelays{90'000, 60'000}));
    }
}

}  // namespace
}  // namespace tavrin
