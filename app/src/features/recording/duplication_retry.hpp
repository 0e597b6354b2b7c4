// Getting desktop duplication back after Windows took it away (the secure desktop of a UAC prompt,
// the lock screen, a display mode change, a full-screen program). DXGI refuses a second duplication
// of an output while the first is alive (E_INVALIDARG), so the old one is let go first; the errors
// Windows answers while the desktop is still switching are waited out a few times, and the wait
// ends early when the recording is asked to stop. Pure steps, recording thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/result.hpp"

namespace tavrin::recording {

inline constexpr std::int32_t kDxgiAccessLost = static_cast<std::int32_t>(0x887A0026);  // DXGI_ERROR_ACCESS_LOST
inline constexpr std::int32_t kDxgiUnsupported = static_cast<std::int32_t>(0x887A0004);  // DXGI_ERROR_UNSUPPORTED
inline constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);     // E_ACCESSDENIED

// The answers of DuplicateOutput that mean "not now": the desktop is switching (access lost), a
// desktop we may not see is up (access denied, the secure desktop), or the mode is changing.
bool is_transient_duplication_error(std::int32_t hr);

// Waits before the second, third, … attempt, in milliseconds: about 3 s in all.
inline constexpr std::array<std::uint32_t, 9> kReopenWaitsMs{50, 100, 200, 400, 500, 500, 500, 500, 500};

struct ReopenSteps {
    std::function<void()> release;             // lets go of the duplication held, if any
    // DuplicateOutput: success when it gave a duplication, else its HRESULT (0 when it reported
    // success without one).
    std::function<Status<std::int32_t>()> duplicate;
    std::function<void(std::uint32_t ms)> sleep_ms;
    std::function<bool()> stop_asked;          // may be empty
};

// Releases, then duplicates, retrying the transient errors after the waits above. Answers the
// HRESULT of the last attempt when it gives up: at once for any other error, or when the waits
// ran out. A stop asked during the waits ends them with success and nothing held, so the capture
// loop ends normally at its next look at the stop flag.
Status<std::int32_t> reopen_duplication(const ReopenSteps& steps);

}  // namespace tavrin::recording
