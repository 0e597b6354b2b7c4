// A span of time as whole seconds, for messages and logs. Each caller says which rounding it means:
// nearest for how long something took, up for a limit given up on (never "0 s"), down for a
// player's clock (a second shows once it has passed). And which times since 1970 are dates at all.
// Pure functions, any thread.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrin {

inline std::int64_t seconds_nearest(std::chrono::milliseconds span) { return (span.count() + 500) / 1000; }

inline std::int64_t seconds_up(std::chrono::milliseconds span) { return (span.count() + 999) / 1000; }

// Negative and NaN give 0; anything past the range gives the largest value.
inline std::uint64_t seconds_down(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    if (seconds >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
}

// The end of the year 9999 as seconds since 1970: the calendar a time is shown in ends there. A
// stored time further from 1970 either way is no time at all (and past 9.2e18 it can't even become
// a whole number of seconds).
inline constexpr double kLastCalendarSecond = 253'402'300'799.0;

inline bool is_calendar_time(double seconds_since_1970) {
    return std::isfinite(seconds_since_1970) && std::fabs(seconds_since_1970) <= kLastCalendarSecond;
}

}  // namespace tavrin
