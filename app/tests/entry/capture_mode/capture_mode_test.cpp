#include "entry/capture_mode/capture_mode.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const CaptureTestCase& first_case() { return kCaptureTestCases[0]; }
const CaptureTestCase& second_case() { return kCaptureTestCases[1]; }

recording::ProbeReport report_of(std::uint64_t frames, double secs, std::uint32_t w, std::uint32_t h) {
    recording::ProbeReport r;
    r.frames = frames;
    r.seconds = secs;
    r.width = w;
    r.height = h;
    r.h264 = true;
    r.centre = {80, 70, 200};
    return r;
}

Picture plain(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> pixel) {
    Picture p;
    p.width = w;
    p.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), pixel.begin(), pixel.end());
    return p;
}

TEST(CaptureTestCases, AreTheTwoInOrder) {
    EXPECT_EQ(first_case().name, "30 fps, pointer, 3 s limit");
    EXPECT_EQ(first_case().limit, seconds(3));
    EXPECT_EQ(first_case().fps, 30u);
    EXPECT_FALSE(first_case().half);
    EXPECT_TRUE(first_case().pointer);
    EXPECT_FALSE(first_case().audio);
    EXPECT_FALSE(first_case().stop_after.has_value());
    EXPECT_EQ(second_case().name, "60 fps, half size, system sound, stopped by hand");
    EXPECT_EQ(second_case().limit, seconds(60));
    EXPECT_EQ(second_case().fps, 60u);
    EXPECT_TRUE(second_case().half);
    EXPECT_FALSE(second_case().pointer);
    EXPECT_TRUE(second_case().audio);
    EXPECT_EQ(second_case().stop_after, std::optional<seconds>(seconds(2)));
}

TEST(CaptureTestCases, ExpectTheirDurationFramesAndSize) {
    EXPECT_EQ(expected_duration(first_case()), milliseconds(3000));
    EXPECT_DOUBLE_EQ(expected_frames(first_case()), 90.0);
    EXPECT_EQ(expected_video_size(first_case()), (PictureSize{320, 200}));
    // Stopped by hand: the stop time, not the limit.
    EXPECT_EQ(expected_duration(second_case()), milliseconds(2000));
    EXPECT_DOUBLE_EQ(expected_frames(second_case()), 120.0);
    EXPECT_EQ(expected_video_size(second_case()), (PictureSize{160, 100}));
}

TEST(CaptureTestGeometry, AtTheOriginAndAtAnOffsetCorner) {
    const CaptureTestGeometry g = capture_test_geometry(0, 0);
    EXPECT_EQ(debug_area(g.window), "(160, 160, 520, 400)");
    EXPECT_EQ(g.drag_start.x, 200);
    EXPECT_EQ(g.drag_start.y, 200);
    EXPECT_EQ(g.drag_end.x, 479);
    EXPECT_EQ(g.drag_end.y, 359);
    EXPECT_EQ(debug_area(g.expected_selection), "(200, 200, 480, 360)");
    EXPECT_EQ(debug_area(g.recording_area), "(180, 180, 500, 380)");
    const CaptureTestGeometry o = capture_test_geometry(-1920, 40);
    EXPECT_EQ(debug_area(o.window), "(-1760, 200, -1400, 440)");
    EXPECT_EQ(debug_area(o.expected_selection), "(-1720, 240, -1440, 400)");
    EXPECT_EQ(debug_area(o.recording_area), "(-1740, 220, -1420, 420)");
    EXPECT_EQ(o.sweep_origin.x, -1740);
    EXPECT_EQ(o.sweep_origin.y, 420);
}

TEST(CaptureTestInput, DragMovesPressesMovesAndReleases) {
    const std::vector<MouseStep> want{
        {200, 200, 0}, {200, 200, 2}, {260, 240, 0}, {479, 359, 0}, {479, 359, 4}};
    EXPECT_EQ(drag_steps({200, 200}, {479, 359}), want);
}

TEST(CaptureTestInput, SweepCrossesTheRecordingAreaAboveItsBottom) {
    const std::vector<MouseStep> steps = sweep_steps({180, 380});
    ASSERT_EQ(steps.size(), 40u);
    EXPECT_EQ(steps.front(), (MouseStep{200, 350, 0}));
    EXPECT_EQ(steps[1], (MouseStep{204, 350, 0}));
    EXPECT_EQ(steps.back(), (MouseStep{356, 350, 0}));
}

TEST(CaptureTestInput, NoEscWhenTheOverlayAnswered) {
    const std::atomic<bool> answered{true};
    int presses = 0;
    nudge_until_answered(answered, seconds(10), seconds(1), [&] { ++presses; });
    EXPECT_EQ(presses, 0);
}

TEST(CaptureTestInput, EscUntilAStuckOverlayAnswers) {
    std::atomic<bool> answered{false};
    int presses = 0;
    nudge_until_answered(answered, milliseconds(0), milliseconds(1), [&] {
        if (++presses == 3) answered = true;
    });
    EXPECT_EQ(presses, 3);
}

struct AbsoluteCase {
    const char* name;
    std::int32_t x, y, left, top, width, height;
    AbsoluteMouse want;
};

TEST(CaptureTestInput, AbsoluteCoordinatesSpanTheVirtualDesktop) {
    const AbsoluteCase cases[] = {
        {"origin", 0, 0, 0, 0, 1920, 1080, {0, 0}},
        {"last pixel is 65535", 1919, 1079, 0, 0, 1920, 1080, {65535, 65535}},
        {"drag start truncates", 200, 200, 0, 0, 1920, 1080, {6830, 12147}},
        {"drag end truncates", 479, 359, 0, 0, 1920, 1080, {16358, 21804}},
        {"a desktop starting left of zero", 0, 0, -1920, 0, 3840, 1080, {32776, 0}},
        {"a point left of the desktop is negative, truncated toward zero", -1, -1, 0, 0, 1920, 1080, {-34, -60}},
        {"width 2 spans 1", 1, 1, 0, 0, 2, 2, {65535, 65535}},
        {"width 1 spans 1", 1, 0, 0, 0, 1, 1, {65535, 0}},
        {"width 0 spans 1", 2, 3, 0, 0, 0, 0, {131070, 196605}},
        {"width 3 spans 2", 1, 2, 0, 0, 3, 3, {32767, 65535}},
        {"no 32-bit overflow", 40000, 0, 0, 0, 65536, 1, {40000, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(absolute_mouse(c.x, c.y, c.left, c.top, c.width, c.height), c.want) << c.name;
    }
}

TEST(CaptureTestChecks, DragVerdictComparesTheWholeRectangle) {
    const PixelRect want{200, 200, 480, 360};
    EXPECT_TRUE(drag_verdict(PixelRect{200, 200, 480, 360}, want).passed);
    const CheckVerdict off = drag_verdict(PixelRect{200, 200, 481, 360}, want);
    EXPECT_FALSE(off.passed);
    EXPECT_EQ(off.detail, "selected (200, 200, 481, 360), expected (200, 200, 480, 360)");
    const CheckVerdict none = drag_verdict(std::nullopt, want);
    EXPECT_FALSE(none.passed);
    EXPECT_EQ(none.detail, "nothing selected, expected (200, 200, 480, 360)");
}

struct PixelCase {
    const char* name;
    std::array<std::uint8_t, 4> centre;
    bool passed;
    const char* detail;
};

TEST(CaptureTestChecks, ScreenshotPixelWithinTwo) {
    const PixelCase cases[] = {
        {"exact", {80, 70, 200, 255}, true, "[80, 70, 200, 255]"},
        {"two off each way", {78, 72, 202, 255}, true, "[78, 72, 202, 255]"},
        {"three off in red", {83, 70, 200, 255}, false, "[83, 70, 200, 255]"},
        {"three off in blue", {80, 70, 197, 255}, false, "[80, 70, 197, 255]"},
    };
    for (const auto& c : cases) {
        // Only the centre pixel counts: the rest of a 5 × 3 picture is black.
        Picture p = plain(5, 3, {0, 0, 0, 255});
        const std::size_t at = (1 * 5 + 2) * 4;
        for (std::size_t i = 0; i < 4; ++i) p.rgba[at + i] = c.centre[i];
        const CheckVerdict v = pixels_verdict(p);
        EXPECT_EQ(v.passed, c.passed) << c.name;
        EXPECT_EQ(v.detail, c.detail) << c.name;
    }
    const CheckVerdict missing = pixels_verdict(std::nullopt);
    EXPECT_FALSE(missing.passed);
    EXPECT_EQ(missing.detail, "[0, 0, 0, 0]");
    const CheckVerdict empty = pixels_verdict(Picture{});
    EXPECT_FALSE(empty.passed);
    EXPECT_EQ(empty.detail, "[0, 0, 0, 0]");
}

TEST(CaptureTestChecks, ScreenshotPixelIsAtHalfWidthAndHalfHeightRoundedDown) {
    // A 4 × 4 picture: the centre is column 2, row 2.
    Picture p = plain(4, 4, {0, 0, 0, 255});
    const std::size_t at = (2 * 4 + 2) * 4;
    p.rgba[at] = 80;
    p.rgba[at + 1] = 70;
    p.rgba[at + 2] = 200;
    EXPECT_TRUE(pixels_verdict(p).passed);
}

TEST(CaptureTestChecks, ReadBackNeedsTheCapturedSize) {
    EXPECT_EQ(read_back_text("folder/Screenshot 1.png", 280, 160), "folder/Screenshot 1.png saved and read back (280x160)");
    const CheckVerdict same = read_back_verdict(PictureSize{280, 160}, {280, 160});
    EXPECT_TRUE(same.passed);
    const CheckVerdict other = read_back_verdict(PictureSize{160, 280}, {280, 160});
    EXPECT_FALSE(other.passed);
    EXPECT_EQ(other.detail, "it reads back as 160x280");
    const CheckVerdict broken = read_back_verdict(err(std::string("bad \"huffman\" code")), {280, 160});
    EXPECT_FALSE(broken.passed);
    EXPECT_EQ(broken.detail, "it couldn't be read: \"bad \\\"huffman\\\" code\"");
}

TEST(CaptureTestChecks, RecordingFileNameCarriesTheFps) {
    EXPECT_EQ(recording_test_path("out", 60), std::filesystem::path("out") / "Capture test 60 fps.mp4");
}

TEST(CaptureTestChecks, ElapsedTimeFromTheRecorderOrElseFromTheStart) {
    const auto t0 = std::chrono::steady_clock::time_point{} + seconds(100);
    EXPECT_TRUE(elapsed_shown(1500, t0, t0));
    EXPECT_FALSE(elapsed_shown(1499, t0, t0 + seconds(5)));  // the recorder's count wins when it has one
    EXPECT_TRUE(elapsed_shown(0, t0, t0 + milliseconds(1500)));
    EXPECT_FALSE(elapsed_shown(0, t0, t0 + milliseconds(1499)));
}

TEST(CaptureTestChecks, MissingOutcomeDetails) {
    EXPECT_EQ(missing_outcome_detail(RecvStatus::TimedOut, std::nullopt), "no result in time");
    EXPECT_EQ(missing_outcome_detail(RecvStatus::Closed, std::nullopt), "the recorder ended without a result");
    const std::optional<recording::RecordResult> failed =
        recording::RecordResult(err(std::string("the \"encoder\" failed")));
    EXPECT_EQ(missing_outcome_detail(RecvStatus::Received, failed), "failed: \"the \\\"encoder\\\" failed\"");
}

TEST(CaptureTestChecks, FinishedLine) {
    recording::Outcome o;
    o.frames = 91;
    o.duration = milliseconds(3004);
    o.width = 320;
    o.height = 200;
    EXPECT_EQ(finished_text(first_case().name, o),
              "30 fps, pointer, 3 s limit: finished (91 frames, 3.00 s, 320x200, no sound, software encoder)");
    o.audio = true;
    o.hardware = true;
    o.duration = milliseconds(1996);
    EXPECT_EQ(finished_text("x", o), "x: finished (91 frames, 2.00 s, 320x200, with sound, hardware encoder)");
}

TEST(CaptureTestChecks, ProbeInformationLine) {
    const recording::ProbeReport r = report_of(90, 3.0, 320, 200);
    const std::string line = probe_info_line("out/a.mp4", r, 12345);
    EXPECT_EQ(line, "      out/a.mp4: " + recording::format_probe_report(r) + " (12345 bytes)\n");
}

TEST(CaptureTestChecks, SizeMustBeH264AtTheExpectedSize) {
    EXPECT_TRUE(size_verdict(report_of(90, 3, 320, 200), first_case()).passed);
    EXPECT_TRUE(size_verdict(report_of(120, 2, 160, 100), second_case()).passed);
    const CheckVerdict full_for_half = size_verdict(report_of(120, 2, 320, 200), second_case());
    EXPECT_FALSE(full_for_half.passed);
    EXPECT_EQ(full_for_half.detail, "320x200 vs (160, 100)");
    recording::ProbeReport not_h264 = report_of(90, 3, 320, 200);
    not_h264.h264 = false;
    EXPECT_FALSE(size_verdict(not_h264, first_case()).passed);
}

struct DurationCase {
    double seconds;
    bool passed;
    const char* detail;
};

TEST(CaptureTestChecks, DurationWithinFourTenths) {
    const DurationCase cases[] = {
        {3.0, true, "3.00 s vs 3.00 s"},  {3.39, true, "3.39 s vs 3.00 s"}, {2.61, true, "2.61 s vs 3.00 s"},
        {3.41, false, "3.41 s vs 3.00 s"}, {2.5, false, "2.50 s vs 3.00 s"}, {0.0, false, "0.00 s vs 3.00 s"},
    };
    for (const auto& c : cases) {
        const CheckVerdict v = duration_verdict(report_of(90, c.seconds, 320, 200), first_case());
        EXPECT_EQ(v.passed, c.passed) << c.seconds;
        EXPECT_EQ(v.detail, c.detail) << c.seconds;
    }
    // Stopped by hand: measured against the stop time.
    EXPECT_TRUE(duration_verdict(report_of(120, 2.1, 160, 100), second_case()).passed);
    EXPECT_FALSE(duration_verdict(report_of(120, 2.5, 160, 100), second_case()).passed);
}

struct FramesCase {
    const CaptureTestCase* c;
    std::uint64_t frames;
    bool passed;
    const char* detail;
};

TEST(CaptureTestChecks, FramesStrictlyBetweenFourFifthsAndElevenTenths) {
    const FramesCase cases[] = {
        {&first_case(), 90, true, "90 vs 90"},     {&first_case(), 73, true, "73 vs 90"},
        {&first_case(), 72, false, "72 vs 90"},    {&first_case(), 98, true, "98 vs 90"},
        {&first_case(), 99, false, "99 vs 90"},    {&first_case(), 0, false, "0 vs 90"},
        {&second_case(), 97, true, "97 vs 120"},   {&second_case(), 96, false, "96 vs 120"},
        {&second_case(), 131, true, "131 vs 120"}, {&second_case(), 132, false, "132 vs 120"},
    };
    for (const auto& c : cases) {
        const CheckVerdict v = frames_verdict(report_of(c.frames, 3, 320, 200), *c.c);
        EXPECT_EQ(v.passed, c.passed) << c.frames;
        EXPECT_EQ(v.detail, c.detail) << c.frames;
    }
}

struct ColourCase {
    std::array<std::uint8_t, 3> centre;
    bool passed;
    const char* detail;
};

TEST(CaptureTestChecks, VideoColourWithinEight) {
    const ColourCase cases[] = {
        {{80, 70, 200}, true, "[80, 70, 200]"},  {{72, 78, 208}, true, "[72, 78, 208]"},
        {{88, 62, 192}, true, "[88, 62, 192]"},  {{89, 70, 200}, false, "[89, 70, 200]"},
        {{80, 61, 200}, false, "[80, 61, 200]"}, {{80, 70, 209}, false, "[80, 70, 209]"},
        {{0, 0, 0}, false, "[0, 0, 0]"},
    };
    for (const auto& c : cases) {
        recording::ProbeReport r = report_of(90, 3, 320, 200);
        r.centre = c.centre;
        const CheckVerdict v = colours_verdict(r);
        EXPECT_EQ(v.passed, c.passed) << c.detail;
        EXPECT_EQ(v.detail, c.detail);
    }
}

struct SoundCase {
    const CaptureTestCase* c;
    bool audio;
    bool aac;
    bool passed;
    const char* detail;
};

TEST(CaptureTestChecks, SoundExactlyWhenAsked) {
    const SoundCase cases[] = {
        {&first_case(), false, false, true, "audio false aac false"},
        {&first_case(), true, true, false, "audio true aac true"},
        {&second_case(), true, true, true, "audio true aac true"},
        {&second_case(), true, false, false, "audio true aac false"},
        {&second_case(), false, false, false, "audio false aac false"},
    };
    for (const auto& c : cases) {
        recording::ProbeReport r = report_of(90, 3, 320, 200);
        r.audio = c.audio;
        r.aac = c.aac;
        const CheckVerdict v = sound_verdict(r, *c.c);
        EXPECT_EQ(v.passed, c.passed) << c.detail;
        EXPECT_EQ(v.detail, c.detail);
    }
}

TEST(CaptureTestWindow, BarMovesAPixelEvery16MsAndWraps) {
    EXPECT_EQ(bar_left(0, 360), 0);
    EXPECT_EQ(bar_left(15, 360), 0);
    EXPECT_EQ(bar_left(16, 360), 1);
    EXPECT_EQ(bar_left(16 * 319, 360), 319);
    EXPECT_EQ(bar_left(16 * 320, 360), 0);
    EXPECT_EQ(bar_left(std::numeric_limits<std::uint32_t>::max(), 360), static_cast<std::int32_t>((0xFFFFFFFFu / 16) % 320));
    // A window too narrow for the bar keeps it at the left edge.
    EXPECT_EQ(bar_left(16 * 7, 41), 0);
    EXPECT_EQ(bar_left(16 * 7, 10), 0);
    EXPECT_EQ(bar_left(16 * 7, 42), 1);
}

}  // namespace
}  // namespace tavrin
