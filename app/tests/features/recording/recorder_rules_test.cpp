// The recorder's monitor choice, capture rectangle, frame slots and texts.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "features/recording/recorder_rules.hpp"

namespace tavrin::recording {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const PixelRect kLeft{-1920, 0, 0, 1080};
const PixelRect kMain{0, 0, 1920, 1080};

TEST(ChooseOutput, Cases) {
    struct Case {
        const char* name;
        PixelRect area;
        std::vector<OutputCandidate> outputs;
        std::optional<ChosenOutput> want;
    };
    const Case cases[] = {
        {"centre on the second monitor, clipped to it", {-100, 10, 300, 110}, {{kLeft}, {kMain}},
         ChosenOutput{1, {0, 10, 300, 110}}},
        {"centre on the left monitor (negative coordinates)", {-300, 10, 100, 110}, {{kMain}, {kLeft}},
         ChosenOutput{1, {-300, 10, 0, 110}}},
        {"centre on no monitor: the first usable one", {3000, 10, 3100, 110}, {{kLeft, false}, {kMain}},
         ChosenOutput{1, {3000, 10, 1920, 110}}},
        {"the holder can't be duplicated: the first usable one stays", {10, 10, 20, 20}, {{kLeft}, {kMain, false}},
         ChosenOutput{0, {10, 10, 0, 20}}},
        {"no usable monitor", {10, 10, 20, 20}, {{kMain, false}}, std::nullopt},
        {"no monitor", {10, 10, 20, 20}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_output(c.area, c.outputs), c.want) << c.name;
    }
}

TEST(CaptureRect, EvenSizesAndTooSmall) {
    struct Case {
        PixelRect clipped;
        std::optional<CaptureRect> want;
    };
    const Case cases[] = {
        {{0, 0, 1921, 1081}, CaptureRect{0, 0, 1920, 1080}},
        {{-7, 5, 0, 8}, CaptureRect{-7, 5, 6, 2}},
        {{0, 0, 2, 2}, CaptureRect{0, 0, 2, 2}},
        {{0, 0, 1, 1080}, std::nullopt},
        {{0, 0, 1920, 1}, std::nullopt},
        {{3000, 10, 1920, 110}, std::nullopt},  // no overlap with the monitor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_rect(c.clipped), c.want) << c.clipped.left << "," << c.clipped.right;
    }
}

TEST(FrameSlots, SlotAndTimeout) {
    struct Case {
        nanoseconds elapsed;
        std::uint32_t fps;
        bool captured;
        std::int64_t slot;
        std::uint32_t timeout;
    };
    const Case cases[] = {
        {milliseconds(0), 30, true, 0, 34},        // next slot at 33.33 ms: the wait reaches it
        {milliseconds(10), 30, true, 0, 24},
        {milliseconds(33), 30, true, 0, 1},        // a third of a millisecond to go, not none
        {milliseconds(34), 30, true, 1, 33},       // slot 2 at 66.67 ms
        {milliseconds(10), 60, true, 0, 7},
        {milliseconds(10), 1, true, 0, 100},       // 990 ms away: at most 100
        {milliseconds(10), 30, false, 0, 200},     // before the first picture
        {milliseconds(1999), 1, true, 1, 1},
        {milliseconds(2000), 1, true, 2, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slot_at(c.elapsed, c.fps), c.slot) << c.elapsed.count();
        EXPECT_EQ(acquire_timeout_ms(c.elapsed, c.fps, c.captured), c.timeout) << c.elapsed.count();
    }
}

// Frames waiting for the writer: two seconds' worth, within 64 MiB, never fewer than two.
TEST(FrameSlots, FramesThatMayWaitForTheWriter) {
    struct Case {
        std::uint32_t width, height, fps;
        std::size_t want;
    };
    const Case cases[] = {
        {160, 100, 60, 120},    // two seconds
        {320, 200, 30, 60},
        {1920, 1080, 60, 21},   // 3,110,400 bytes a frame
        {3840, 2160, 30, 5},
        {4096, 2304, 60, 4},
        {2, 2, 1, 2},           // 1 fps: still two
    };
    for (const Case& c : cases) {
        EXPECT_EQ(video_frame_buffers(c.width, c.height, c.fps), c.want) << c.width << "x" << c.height << "@" << c.fps;
    }
}

TEST(FrameSlots, WrittenOnceAndBlackAfterHalfASecond) {
    struct Case {
        nanoseconds elapsed;
        std::uint32_t fps;
        std::int64_t last;
        bool captured;
        std::optional<std::int64_t> want;
        nanoseconds longest = std::chrono::seconds(60);
    };
    const Case cases[] = {
        {milliseconds(0), 30, -1, true, 0},
        {milliseconds(20), 30, 0, true, std::nullopt},  // slot 0 written already
        {milliseconds(100), 30, 0, true, 3},           // skipped slots are not filled
        {milliseconds(400), 30, -1, false, std::nullopt},  // slot 12: not yet black
        {milliseconds(500), 30, -1, false, std::nullopt},  // slot 15 = 30 / 2: not yet
        {milliseconds(534), 30, -1, false, 16},             // past half a second: black frame
        {milliseconds(1000), 1, -1, false, 1},              // 1 fps: past slot 0
        // The time limit: the last slot starts before it; a wait that ran past it writes nothing.
        {milliseconds(999), 60, 58, true, 59, std::chrono::seconds(1)},
        {milliseconds(1000), 60, 59, true, std::nullopt, std::chrono::seconds(1)},  // slot 60 starts at the limit
        {milliseconds(1020), 60, 59, true, std::nullopt, std::chrono::seconds(1)},  // slot 61
        {milliseconds(2990), 30, 88, true, 89, std::chrono::seconds(3)},
        {milliseconds(3010), 30, 88, true, std::nullopt, std::chrono::seconds(3)},
        {milliseconds(100), 30, -1, true, std::nullopt, nanoseconds(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slot_to_write(c.elapsed, c.fps, c.last, c.captured, c.longest), c.want) << c.elapsed.count();
    }
}

TEST(FrameWindow, Thickness) {
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{0, 2}, {96, 2}, {120, 2}, {144, 3}, {192, 4}};
    for (const auto& [dpi, t] : cases) EXPECT_EQ(frame_thickness(dpi), t) << dpi;
}

// Only a window with room inside gets the see-through key: a band filled with an upside-down
// rectangle showed the key colour instead of red at 200 %.
TEST(FrameWindow, Inside) {
    EXPECT_EQ(frame_inside(404, 304, 2), (PixelRect{2, 2, 402, 302}));
    EXPECT_EQ(frame_inside(408, 308, 4), (PixelRect{4, 4, 404, 304}));
    for (const auto& [w, h, t] : {std::tuple{408, 4, 4}, std::tuple{4, 300, 4}, std::tuple{404, 2, 2}, std::tuple{8, 100, 4}}) {
        EXPECT_EQ(frame_inside(w, h, t), std::nullopt) << w << "x" << h << " t " << t;
    }
}

TEST(RecordedDuration, NeverMoreThanTheLimit) {
    EXPECT_EQ(recorded_duration(milliseconds(1500), milliseconds(1000)), milliseconds(1000));
    EXPECT_EQ(recorded_duration(milliseconds(400), milliseconds(1000)), milliseconds(400));
}

// After the start report: a loop error outranks a failed finish, which outranks an empty
// recording; a partial file stays, a file without a frame (ours, nothing of the user's) goes.
TEST(FinishVerdict, ErrorsAndTheFile) {
    struct Case {
        std::optional<std::string> loop;
        bool finalize_failed;
        std::uint64_t frames;
        FinishVerdict want;
    };
    const std::string written = "The video couldn't be written any more.";
    const Case cases[] = {
        {std::nullopt, false, 12, {std::nullopt, false}},
        {written, false, 12, {written, false}},
        {written, true, 0, {written, true}},
        {std::nullopt, true, 12, {"The video couldn't be finished.", false}},
        {std::nullopt, true, 0, {"The video couldn't be finished.", true}},
        {std::nullopt, false, 0, {"Nothing was recorded.", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finish_verdict(c.loop, c.finalize_failed, c.frames), c.want)
            << c.loop.value_or("-") << " / " << c.finalize_failed << " / " << c.frames;
    }
}

TEST(RecorderTexts, LogLinesAndOutcome) {
    EXPECT_EQ(recording_log_line({-1920, 8, 1280, 720}, 640, 360, 30, 48000, "C:/r/a.mp4"),
              "recording 1280x720 at (-1920, 8) as 640x360 30 fps, sound at 48000 Hz, to C:/r/a.mp4");
    EXPECT_EQ(recording_log_line({0, 0, 2, 2}, 2, 2, 1, std::nullopt, "x.mp4"),
              "recording 2x2 at (0, 0) as 2x2 1 fps, no sound, to x.mp4");
    EXPECT_EQ(recorded_log_line(90, milliseconds(3004), false), "recorded 90 frames in 3.00 s (software encoder)");
    EXPECT_EQ(recorded_log_line(1, milliseconds(36), true), "recorded 1 frames in 0.04 s (hardware encoder)");
    Outcome o{"a.mp4", 3, milliseconds(1250), 640, 360, true, false};
    EXPECT_EQ(outcome_text(o),
              "a.mp4: 3 frames, 1.250 s, 640x360, with sound, software encoder");
}

// A system that can't give the screen says so without a code; a refusal of the moment asks to try
// again. The code is for capture.log.
TEST(RecorderTexts, AScreenThatCantBeCapturedIsSaidWithoutItsCode) {
    const struct {
        std::uint32_t hr;
        std::string_view text;
    } cases[] = {
        {0x80004001u, kScreenUnsupportedText},  // E_NOTIMPL: no desktop duplication here
        {0x887A0004u, kScreenUnsupportedText},  // DXGI_ERROR_UNSUPPORTED
        {0x80004005u, kScreenUnsupportedText},  // E_FAIL
        {0u, kScreenUnsupportedText},           // "success" with nothing
        {0x80070005u, kScreenRefusedText},      // E_ACCESSDENIED: a secure desktop
        {0x887A0022u, kScreenRefusedText},      // DXGI_ERROR_NOT_CURRENTLY_AVAILABLE
        {0x887A0028u, kScreenRefusedText},      // DXGI_ERROR_SESSION_DISCONNECTED
    };
    for (const auto& c : cases) {
        const std::string_view text = screen_capture_refusal(static_cast<std::int32_t>(c.hr));
        EXPECT_EQ(text, c.text) << std::hex << c.hr;
        EXPECT_EQ(text.find("0x"), std::string_view::npos);
    }
    EXPECT_EQ(screen_capture_log_line("the desktop duplication", "Not implemented. (0x80004001)"),
              "the screen can't be captured: the desktop duplication failed: Not implemented. (0x80004001)");
}

}  // namespace
}  // namespace tavrin::recording
