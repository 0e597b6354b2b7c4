/*
 * Turns a text value in seconds into the first delay and the later period of a timer, in
 * milliseconds. Unset or unparsable text falls back to the defaults.
 */
#include "features/shell/update_delay.hpp"

#include <algorithm>
#include <string>

#include "base/env.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace {

constexpr std::uint32_t kDefaultFirstMs = 15'000;
constexpr std::uint32_t kDefaultPeriodMs = 60'000;
constexpr std::uint64_t kLongestPeriodS = 60;
// SetTimer clamps longer periods to this (USER_TIMER_MAXIMUM, about 24.8 days).
constexpr std::uint64_t kTimerMaximumMs = 0x7FFF'FFFF;

std::uint32_t seconds_to_timer_ms(std::uint64_t seconds) {
    // The product is 64-bit, so even 4,294,967,295 seconds doesn't overflow before it is cut.
    return static_cast<std::uint32_t>(std::min(seconds * 1000, kTimerMaximumMs));
}

}  // namespace

std::optional<std::uint32_t> parse_trimmed_u32(std::string_view text) {
    return parse_decimal_u32(trim_white_space(text));
}

UpdateDelays update_delays(std::optional<std::string_view> value) {
    const std::optional<std::uint32_t> n = value ? parse_trimmed_u32(*value) : std::nullopt;
    if (!n) return {kDefaultFirstMs, kDefaultPeriodMs};
    if (*n == 0) return {1'000, 1'000};
    // Only the period is capped at a minute: 300 gives 300,000 and 60,000, while 5 gives 5,000 for
    // both.
    return {seconds_to_timer_ms(*n), seconds_to_timer_ms(std::min<std::uint64_t>(*n, kLongestPeriodS))};
}

UpdateDelays update_delays_from_env() {
    const std::optional<std::string> value = env_var(kUpdateDelayVariable);
    return value ? update_delays(std::string_view(*value)) : update_delays(std::nullopt);
}

}  // namespace tavrin
