// The size of the player's frame copies. Pure, any thread.
#pragma once

#include <cstdint>

namespace tavrin::gui::player {

// The size of the frame copies for a video of cx x cy: at most 1920 x 1200, never enlarged, at
// least 2, even.
struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
FrameSize video_frame_size(std::uint32_t cx, std::uint32_t cy);

}  // namespace tavrin::gui::player
