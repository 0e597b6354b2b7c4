// The one-line update status of the Settings page's Version row. Pure functions, any thread,
// except update_status_line, which reads Core and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/shared/core.hpp"

namespace tavrin::gui {

struct UpdateStatusLine {
    std::string text;
    bool update_ready = false;  // the status is Ready

    friend bool operator==(const UpdateStatusLine&, const UpdateStatusLine&) = default;
};

// The local time's distance from UTC, rounded to the nearest multiple of 15 minutes.
std::int64_t quarter_hour_offset(std::int64_t local_as_utc_seconds, std::int64_t utc_seconds);

// "Last checked today at 09:05" or "Last checked 3 Dec 2026, 18:40"; empty when never checked.
std::string last_checked_text(double last_update_check, std::int64_t now_utc_seconds, std::int64_t offset_seconds);

// The status, or while none is to be shown (Idle), the last check: the last that worked
// (`last_update_check`), or the one after it that failed ("Last check failed today at 09:05", "Last
// update failed …" for one that had found a release). Failed says why, in the system's words alone.
UpdateStatusLine status_line_for(const UpdateStatus& status, double last_update_check,
                                 const std::optional<FailedCheck>& last_failed, std::int64_t now_utc_seconds,
                                 std::int64_t offset_seconds);

// From the current state, preferences and local clock.
UpdateStatusLine update_status_line(const Core& core);

}  // namespace tavrin::gui
