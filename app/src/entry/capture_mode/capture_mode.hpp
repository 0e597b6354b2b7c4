// The capture test's rules that need no system: its two recording cases, the geometry around the
// work-area corner, the synthetic mouse steps and their absolute coordinates, and each check's
// verdict and detail text. Pure functions, any thread. The run itself is capture_mode_win.cpp.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/picture.hpp"
#include "base/result.hpp"
#include "features/capture/overlay.hpp"
#include "features/recording/probe_report.hpp"
#include "features/recording/recording_control.hpp"
#include "state/shared/channel.hpp"

namespace tavrin {

inline constexpr std::string_view kCaptureTestLabel = "Capture test";

// The test window's colour: red, green, blue.
inline constexpr std::array<std::uint8_t, 3> kCaptureTestColour{80, 70, 200};

// Check texts.
inline constexpr std::string_view kWindowUpCheck = "the test window is up";
inline constexpr std::string_view kDragSelectsCheck = "a drag selects its area";
inline constexpr std::string_view kPixelsCheck = "the screenshot holds the test window's pixels";
inline constexpr std::string_view kEscCancelsCheck = "Esc cancels the selection";
inline constexpr std::string_view kSavedCheck = "the screenshot is saved";
inline constexpr std::string_view kElapsedCheck = "the elapsed time is shown while recording";
inline constexpr std::string_view kReadsBackCheck = "the MP4 reads back";
inline constexpr std::string_view kSizeCheck = "it is H.264 at the expected size";
inline constexpr std::string_view kDurationCheck = "its duration is right";
inline constexpr std::string_view kFramesCheck = "it has about fps × seconds frames";
inline constexpr std::string_view kColoursCheck = "it shows the test window in its colours";
inline constexpr std::string_view kSoundCheck = "it has sound exactly when asked (AAC)";
inline constexpr std::string_view kDeletedCheck = "the test files are deleted";

// Group headers.
inline constexpr std::string_view kOverlayGroup = "Selection overlay (synthetic mouse)";
inline constexpr std::string_view kScreenshotGroup = "Screenshot files";
inline constexpr std::string_view kRecordingGroup = "Screen recording";

// One recording case.
struct CaptureTestCase {
    std::chrono::seconds limit{0};
    std::string_view name;
    std::uint32_t fps = 30;
    bool half = false;
    bool pointer = false;
    bool audio = false;
    std::optional<std::chrono::seconds> stop_after;
};

inline const std::array<CaptureTestCase, 2> kCaptureTestCases{{
    {std::chrono::seconds(3), "30 fps, pointer, 3 s limit", 30, false, true, false, std::nullopt},
    {std::chrono::seconds(60), "60 fps, half size, system sound, stopped by hand", 60, true, false, true,
     std::chrono::seconds(2)},
}};

// One synthetic mouse input in virtual-screen pixels; flags 0 (a plain move), 2 (left down) or 4 (left up).
struct MouseStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const MouseStep&, const MouseStep&) = default;
};
inline constexpr std::uint32_t kLeftDown = 2;
inline constexpr std::uint32_t kLeftUp = 4;

// Everything placed relative to the primary monitor's work-area corner (L, T).
struct CaptureTestGeometry {
    PixelRect window;              // L + 160, T + 160, 360 × 240
    PixelPoint drag_start;         // (L + 200, T + 200)
    PixelPoint drag_end;           // (L + 479, T + 359)
    PixelRect expected_selection;  // (L + 200, T + 200, L + 480, T + 360)
    PixelRect recording_area;      // (L + 180, T + 180, L + 500, T + 380)
    PixelPoint sweep_origin;       // (L + 180, T + 380): the sweep runs at y − 30 from x + 20
};
CaptureTestGeometry capture_test_geometry(std::int32_t left, std::int32_t top);

// Move to start, press, move by (60, 40), move to end, release at end.
std::vector<MouseStep> drag_steps(PixelPoint start, PixelPoint end);
// Plain moves to (x + k, y − 30) for k = 20, 24, …, 176.
std::vector<MouseStep> sweep_steps(PixelPoint origin);

// After its input, an input thread waits for the overlay to answer. When it still hasn't after
// `patience`, the input came before the overlay could take it, and the overlay would wait for ever:
// Esc is then pressed every `interval` until it answers, so the run goes on to report it.
inline constexpr std::chrono::milliseconds kOverlayPatience{10'000};
inline constexpr std::chrono::milliseconds kEscInterval{1'000};
void nudge_until_answered(const std::atomic<bool>& answered, std::chrono::milliseconds patience,
                          std::chrono::milliseconds interval, const std::function<void()>& press_esc);

// SendInput's absolute coordinates (0 … 65535 over the virtual desktop) for a point; the spans
// width − 1 and height − 1 count as 1 when below 2.
struct AbsoluteMouse {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    friend bool operator==(const AbsoluteMouse&, const AbsoluteMouse&) = default;
};
AbsoluteMouse absolute_mouse(std::int32_t x, std::int32_t y, std::int32_t virtual_left, std::int32_t virtual_top,
                             std::int32_t virtual_width, std::int32_t virtual_height);

// Whether a check passed, and its FAIL detail.
struct CheckVerdict {
    bool passed = false;
    std::string detail;
};

// "(200, 200, 480, 360)".
std::string debug_area(const PixelRect& area);

// Detail "selected (…), expected (…)" or "nothing selected, expected (…)".
CheckVerdict drag_verdict(const std::optional<PixelRect>& selected, const PixelRect& expected);
// The pixel at (⌊w / 2⌋, ⌊h / 2⌋) within 2 of the window colour; detail the RGBA pixel, zeros without a picture.
CheckVerdict pixels_verdict(const std::optional<Picture>& picture);
// "{path} saved and read back ({w}x{h})".
std::string read_back_text(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);
// The decoded size must be the captured one: "it reads back as {w}x{h}" for another size, "it
// couldn't be read: "error"" for a read error.
CheckVerdict read_back_verdict(const Result<PictureSize, std::string>& decoded, PictureSize expected);

// "Capture test 30 fps.mp4" in the folder.
std::filesystem::path recording_test_path(const std::filesystem::path& folder, std::uint32_t fps);

// The case's stop time when it has one, else its limit; e = fps × that in seconds.
std::chrono::milliseconds expected_duration(const CaptureTestCase& c);
double expected_frames(const CaptureTestCase& c);
// The recorded frames' size.
PictureSize expected_video_size(const CaptureTestCase& c);

// At least 1.5 s: the recorded milliseconds when above 0, else the time since the start.
bool elapsed_shown(std::uint64_t recorded_ms, std::chrono::steady_clock::time_point started,
                   std::chrono::steady_clock::time_point now);

// What arrived on a result channel, in words: "no result in time", "the recorder ended without a
// result", "failed: "…"" or "finished: " and the outcome.
std::string missing_outcome_detail(RecvStatus status, const std::optional<recording::RecordResult>& received);

// "{name}: finished ({frames} frames, {s:.2} s, {w}x{h}, with sound|no sound, hardware|software encoder)".
std::string finished_text(std::string_view name, const recording::Outcome& outcome);

// "      {path}: {report} ({bytes} bytes)\n".
std::string probe_info_line(const std::filesystem::path& path, const recording::ProbeReport& report,
                            std::uint64_t bytes);

CheckVerdict size_verdict(const recording::ProbeReport& report, const CaptureTestCase& c);
CheckVerdict duration_verdict(const recording::ProbeReport& report, const CaptureTestCase& c);
CheckVerdict frames_verdict(const recording::ProbeReport& report, const CaptureTestCase& c);
CheckVerdict colours_verdict(const recording::ProbeReport& report);
CheckVerdict sound_verdict(const recording::ProbeReport& report, const CaptureTestCase& c);

// The test window's white bar: its left edge at (ticks / 16) mod m, m = client width − 40 when at
// least 2, else 1.
std::int32_t bar_left(std::uint32_t ticks, std::int32_t client_width);

}  // namespace tavrin
