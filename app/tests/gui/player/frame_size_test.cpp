#include <gtest/gtest.h>

#include "gui/player/frame_size.hpp"

namespace tavrin::gui::player {
namespace {

TEST(VideoFrameSize, AtMost1920By1200EvenAndNeverEnlarged) {
    const struct {
        std::uint32_t cx, cy;
        FrameSize expected;
    } cases[] = {
        {3840, 2160, {1920, 1080}}, {2560, 1600, {1920, 1200}}, {1001, 601, {1000, 600}},
        {1, 1, {2, 2}},             {1280, 720, {1280, 720}},   {1920, 2400, {960, 1200}},
    };
    for (const auto& c : cases) EXPECT_EQ(video_frame_size(c.cx, c.cy), c.expected) << c.cx << "x" << c.cy;
}

}  // namespace
}  // namespace tavrin::gui::player
