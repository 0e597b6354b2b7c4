// Timing of the automatic update timer, from CLIPBOARD_MANAGER_UPDATE_DELAY (seconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

inline constexpr std::string_view kUpdateDelayVariable = "CLIPBOARD_MANAGER_UPDATE_DELAY";

// Optional "+", then decimal digits only, after trimming White_Space; fits 32 bits.
std::optional<std::uint32_t> parse_trimmed_u32(std::string_view text);

struct UpdateDelays {
    std::uint32_t first_ms;   // until the first tick after start
    std::uint32_t period_ms;  // between later ticks

    friend bool operator==(const UpdateDelays&, const UpdateDelays&) = default;
};

// The variable's value (nullopt: unset). Delays above what a window timer takes are cut to
// USER_TIMER_MAXIMUM.
UpdateDelays update_delays(std::optional<std::string_view> value);

// Reads the variable now.
UpdateDelays update_delays_from_env();

}  // namespace tavrin
