// A span of time as whole seconds, for messages and logs. Each caller says which rounding it means:
// nearest for how long something took, up for a limit given up on (never "0 s"), down for a
// player's clock (a second shows once it has passed). Pure functions, any thread.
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

}  // namespace tavrin
