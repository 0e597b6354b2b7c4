// When the next frame of a window is due. The loop sleeps until the earliest deadline; input earns
// a few settle frames (ImGui needs one frame to react to input and another to draw the result).
// Pure: every function takes the time, in milliseconds of a monotonic clock. Any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrin::gui {

inline constexpr int kSettleFrames = 3;

struct Pacing {
    std::optional<std::int64_t> deadline_ms;  // a frame is wanted from then on
    int settle_frames = 0;                    // frames still to run right after one another
};

// A frame as soon as possible.
void pace_now(Pacing& p, std::int64_t now_ms);
// A frame after `delay_ms`; an earlier deadline stays.
void pace_after(Pacing& p, std::int64_t now_ms, std::int64_t delay_ms);
// Input arrived: a frame now and the settle frames after it.
void pace_input(Pacing& p, std::int64_t now_ms);

bool frame_due(const Pacing& p, std::int64_t now_ms);

// The loop starts a frame: the deadline is used up; a settle frame asks for the next one.
void take_frame(Pacing& p, std::int64_t now_ms);

// Milliseconds the loop may sleep for this window; none: until a message arrives.
std::optional<std::int64_t> sleep_ms(const Pacing& p, std::int64_t now_ms);

}  // namespace tavrin::gui
