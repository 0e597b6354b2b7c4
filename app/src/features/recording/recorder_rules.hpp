// The screen recorder's rules that need no system: which monitor records an area, the capture
// rectangle, the frame slots and waits of the capture loop, the frame window's thickness and the
// texts the recorder writes. Pure functions, any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/geometry.hpp"

namespace tavrin::recording {

// Rectangles are in virtual-screen pixels. One monitor as the enumeration found it, in enumeration order.
struct OutputCandidate {
    PixelRect desktop;
    bool usable = true;  // false: it can't be duplicated
};

struct ChosenOutput {
    std::size_t index = 0;
    PixelRect clipped;  // the area cut to that monitor (may be empty)
    friend bool operator==(const ChosenOutput&, const ChosenOutput&) = default;
};

// The usable monitor holding the area's centre, else the first usable one; none when there is
// no usable monitor.
std::optional<ChosenOutput> choose_output(const PixelRect& area, std::span<const OutputCandidate> outputs);

// The capture rectangle inside a monitor: origin kept, size rounded down to even numbers; none
// when the clipped area is narrower or lower than 2 pixels. Origin and unsigned size, not edges:
// what the duplication and the encoder are given, both sides known even and positive.
struct CaptureRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const CaptureRect&, const CaptureRect&) = default;
};
std::optional<CaptureRect> capture_rect(const PixelRect& clipped);

// Frame slot n covers [n/F, (n+1)/F) seconds from the start.
std::int64_t slot_at(std::chrono::nanoseconds elapsed, std::uint32_t fps);

// How long to wait for a new desktop picture: until the next slot starts (at most 100 ms), or
// 200 ms while nothing has been captured yet. Whole milliseconds rounded up: a wait that ended
// just before the slot would find nothing to write and take another picture at once.
std::uint32_t acquire_timeout_ms(std::chrono::nanoseconds elapsed, std::uint32_t fps, bool captured);

// How many NV12 frames of out_width × out_height may wait for the writer: two seconds of the
// recording, within 64 MiB, and at least two.
std::size_t video_frame_buffers(std::uint32_t out_width, std::uint32_t out_height, std::uint32_t fps);

// The slot to write now, or none: a slot is written once, only when it starts before the time
// limit (a wait that ran past the limit writes nothing), and before the first captured picture
// only after half a second (black frames then).
std::optional<std::int64_t> slot_to_write(std::chrono::nanoseconds elapsed, std::uint32_t fps, std::int64_t last_written,
                                          bool captured, std::chrono::nanoseconds longest);

// The red frame's band in pixels at this DPI: 2 up to 143 dpi, 3 at 144, 4 at 192.
std::int32_t frame_thickness(std::uint32_t dpi);
// The see-through inside of a frame window of width × height with a border of t, in window pixels;
// none for a window too thin to have one (a band of the test frame).
std::optional<PixelRect> frame_inside(std::int32_t width, std::int32_t height, std::int32_t t);

// The recording's duration: the time recorded, never more than the limit.
std::chrono::nanoseconds recorded_duration(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds longest);

struct Outcome {
    std::filesystem::path path;
    std::uint64_t frames = 0;
    std::chrono::nanoseconds duration{0};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool audio = false;
    bool hardware = false;
};

// How a recording that started ends once its writer was finalised: the loop's error, then a
// failed finish, then an empty recording is the error. A partial recording stays for the user; a
// file without a single frame (ours, unplayable) is removed whatever ended it.
struct FinishVerdict {
    std::optional<std::string> error;
    bool discard_file = false;
    friend bool operator==(const FinishVerdict&, const FinishVerdict&) = default;
};
// The user's sentence when the writer couldn't finish the file; its words and code go to capture.log.
inline constexpr std::string_view kVideoNotFinishedText = "The video couldn't be finished.";
FinishVerdict finish_verdict(const std::optional<std::string>& loop_error, bool finalize_failed, std::uint64_t frames);

// "C:\…\a.mp4: 90 frames, 3.000 s, 640x360, with sound, software encoder".
std::string outcome_text(const Outcome& outcome);

// capture.log: "recording 1280x720 at (0, 0) as 640x360 30 fps, sound at 48000 Hz, to C:\…" (or "no sound").
std::string recording_log_line(const CaptureRect& capture, std::uint32_t out_w, std::uint32_t out_h, std::uint32_t fps,
                               std::optional<std::uint32_t> sound_rate, const std::filesystem::path& path);
// "recorded 90 frames in 3.00 s (software encoder)".
std::string recorded_log_line(std::uint64_t frames, std::chrono::nanoseconds duration, bool hardware);

// What the user reads when the system can't give the program the screen; the system's own words
// and code go to capture.log (screen_capture_log_line).
inline constexpr std::string_view kScreenUnsupportedText =
    "This system doesn't let programs record its screen. Screenshots still work.";
// Windows keeps the screen for a while: a sign-in or administrator prompt is showing, or another
// session has it.
inline constexpr std::string_view kScreenRefusedText = "Windows didn't let the screen be recorded just now. Try again.";
// Which of the two an HRESULT of the capture's set-up means.
std::string_view screen_capture_refusal(std::int32_t hr);
// capture.log: "the screen can't be captured: {step} failed: {the system's text and code}".
std::string screen_capture_log_line(std::string_view step, std::string_view system_text);

inline constexpr std::string_view kNoScreenText = "No screen to record was found.";
inline constexpr std::string_view kTooSmallText = "The area is too small to record.";
inline constexpr std::string_view kNothingRecordedText = "Nothing was recorded.";

}  // namespace tavrin::recording
