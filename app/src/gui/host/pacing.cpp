/*
 * Each window has one deadline: requests can only bring it forward, and a frame that starts once
 * it is due clears it.
 */
#include "gui/host/pacing.hpp"

#include <algorithm>

namespace tavrin::gui {

void pace_now(Pacing& p, std::int64_t now_ms) { pace_after(p, now_ms, 0); }

void pace_after(Pacing& p, std::int64_t now_ms, std::int64_t delay_ms) {
    const std::int64_t at = now_ms + std::max<std::int64_t>(delay_ms, 0);
    p.deadline_ms = p.deadline_ms ? std::min(*p.deadline_ms, at) : at;
}

void pace_input(Pacing& p, std::int64_t now_ms) {
    // The maximum, not a sum, so bursts of input don't pile up frames.
    p.settle_frames = std::max(p.settle_frames, kSettleFrames);
    pace_now(p, now_ms);
}

bool frame_due(const Pacing& p, std::int64_t now_ms) { return p.deadline_ms && *p.deadline_ms <= now_ms; }

void take_frame(Pacing& p, std::int64_t now_ms) {
    // A later deadline survives an early frame.
    if (p.deadline_ms && *p.deadline_ms <= now_ms) p.deadline_ms.reset();
    if (p.settle_frames > 0) {
        --p.settle_frames;
        // From 3, frames leave 2, 1, then 0, and the last requests nothing.
        if (p.settle_frames > 0) pace_now(p, now_ms);
    }
}

std::optional<std::int64_t> sleep_ms(const Pacing& p, std::int64_t now_ms) {
    if (!p.deadline_ms) return std::nullopt;
    return std::max<std::int64_t>(*p.deadline_ms - now_ms, 0);
}

}  // namespace tavrin::gui
