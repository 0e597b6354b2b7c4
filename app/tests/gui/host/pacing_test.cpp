// When the host's frames are due.
#include <gtest/gtest.h>

#include "gui/host/pacing.hpp"

namespace tavrin::gui {
namespace {

TEST(Pacing, IdleWindowSleepsUntilAMessage) {
    Pacing p;
    EXPECT_FALSE(frame_due(p, 1000));
    EXPECT_FALSE(sleep_ms(p, 1000).has_value());
}

TEST(Pacing, EarlierDeadlineWins) {
    Pacing p;
    pace_after(p, 1000, 250);
    pace_after(p, 1000, 30);
    EXPECT_EQ(sleep_ms(p, 1000), 30);
    pace_after(p, 1000, 500);
    EXPECT_EQ(sleep_ms(p, 1010), 20);
    EXPECT_FALSE(frame_due(p, 1029));
    EXPECT_TRUE(frame_due(p, 1030));
    take_frame(p, 1030);
    EXPECT_FALSE(frame_due(p, 5000));
}

TEST(Pacing, InputEarnsThreeFramesThenRest) {
    Pacing p;
    pace_input(p, 0);
    int frames = 0;
    for (std::int64_t t = 0; t < 100 && frame_due(p, t); ++t) {
        take_frame(p, t);
        ++frames;
    }
    EXPECT_EQ(frames, kSettleFrames);
    EXPECT_FALSE(sleep_ms(p, 100).has_value());
}

TEST(Pacing, RequestDuringAFrameSurvivesIt) {
    Pacing p;
    pace_now(p, 0);
    take_frame(p, 0);
    pace_after(p, 0, 250);  // asked by the frame that just ran
    EXPECT_EQ(sleep_ms(p, 10), 240);
}

TEST(Pacing, ClockGoingBackwardsNeverMeansANegativeSleep) {
    Pacing p;
    pace_after(p, 1000, 10);
    EXPECT_EQ(sleep_ms(p, 2000), 0);
    pace_after(p, 1000, -5);
    EXPECT_EQ(sleep_ms(p, 900), 100);
}

}  // namespace
}  // namespace tavrin::gui
