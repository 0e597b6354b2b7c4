#include "entry/capture_mode/capture_mode.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "base/text.hpp"
#include "entry/selftest/check_run.hpp"

namespace tavrin {

namespace {

bool within(std::uint8_t value, std::uint8_t want, int tolerance) {
    return std::abs(static_cast<int>(value) - static_cast<int>(want)) <= tolerance;
}

bool near_window_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance) {
    return within(r, kCaptureTestColour[0], tolerance) && within(g, kCaptureTestColour[1], tolerance) &&
           within(b, kCaptureTestColour[2], tolerance);
}

double seconds_of(std::chrono::milliseconds d) { return static_cast<double>(d.count()) / 1000.0; }

}  // namespace

CaptureTestGeometry capture_test_geometry(std::int32_t left, std::int32_t top) {
    CaptureTestGeometry g;
    g.window = {left + 160, top + 160, left + 160 + 360, top + 160 + 240};
    g.drag_start = {left + 200, top + 200};
    g.drag_end = {left + 479, top + 359};
    g.expected_selection = {left + 200, top + 200, left + 480, top + 360};
    g.recording_area = {left + 180, top + 180, left + 500, top + 380};
    g.sweep_origin = {left + 180, top + 380};
    return g;
}

std::vector<MouseStep> drag_steps(PixelPoint start, PixelPoint end) {
    return {
        {start.x, start.y, 0},
        {start.x, start.y, kLeftDown},
        {start.x + 60, start.y + 40, 0},
        {end.x, end.y, 0},
        {end.x, end.y, kLeftUp},
    };
}

std::vector<MouseStep> sweep_steps(PixelPoint origin) {
    std::vector<MouseStep> steps;
    for (std::int32_t k = 20; k <= 176; k += 4) steps.push_back({origin.x + k, origin.y - 30, 0});
    return steps;
}

void nudge_until_answered(const std::atomic<bool>& answered, std::chrono::milliseconds patience,
                          std::chrono::milliseconds interval, const std::function<void()>& press_esc) {
    // Polled: the overlay's thread is busy in its own message loop and signals nothing else.
    const auto wait_for_answer = [&](std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!answered.load()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    if (wait_for_answer(patience)) return;
    do {
        press_esc();
    } while (!wait_for_answer(interval));
}

AbsoluteMouse absolute_mouse(std::int32_t x, std::int32_t y, std::int32_t virtual_left, std::int32_t virtual_top,
                             std::int32_t virtual_width, std::int32_t virtual_height) {
    // A single-pixel (or empty) desktop would divide by zero.
    const std::int64_t span_x = virtual_width - 1 < 2 ? 1 : std::int64_t{virtual_width} - 1;
    const std::int64_t span_y = virtual_height - 1 < 2 ? 1 : std::int64_t{virtual_height} - 1;
    const std::int64_t dx = (std::int64_t{x} - virtual_left) * 65535 / span_x;
    const std::int64_t dy = (std::int64_t{y} - virtual_top) * 65535 / span_y;
    return {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
}

std::string debug_area(const PixelRect& area) {
    return fmt::format("({}, {}, {}, {})", area.left, area.top, area.right, area.bottom);
}

CheckVerdict drag_verdict(const std::optional<PixelRect>& selected, const PixelRect& expected) {
    const bool same = selected && selected->left == expected.left && selected->top == expected.top &&
                      selected->right == expected.right && selected->bottom == expected.bottom;
    const std::string found = selected ? fmt::format("selected {}", debug_area(*selected)) : "nothing selected";
    return {same, fmt::format("{}, expected {}", found, debug_area(expected))};
}

CheckVerdict pixels_verdict(const std::optional<Picture>& picture) {
    std::array<std::uint8_t, 4> pixel{};
    bool has_pixel = false;
    if (picture && picture->width > 0 && picture->height > 0) {
        const std::size_t at = (std::size_t{picture->height / 2} * picture->width + picture->width / 2) * 4;
        if (at + 4 <= picture->rgba.size()) {
            for (std::size_t i = 0; i < 4; ++i) pixel[i] = picture->rgba[at + i];
            has_pixel = true;
        }
    }
    const bool passed = has_pixel && near_window_colour(pixel[0], pixel[1], pixel[2], 2);
    return {passed, debug_byte_list(pixel)};
}

std::string read_back_text(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    return fmt::format("{} saved and read back ({}x{})", path_to_utf8(path), width, height);
}

CheckVerdict read_back_verdict(const Result<PictureSize, std::string>& decoded, PictureSize expected) {
    if (!decoded) return {false, fmt::format("it couldn't be read: {}", debug_quoted(decoded.error()))};
    return {*decoded == expected, fmt::format("it reads back as {}x{}", decoded->width, decoded->height)};
}

std::filesystem::path recording_test_path(const std::filesystem::path& folder, std::uint32_t fps) {
    return folder / path_from_utf8(fmt::format("Capture test {} fps.mp4", fps));
}

std::chrono::milliseconds expected_duration(const CaptureTestCase& c) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(c.stop_after ? *c.stop_after : c.limit);
}

double expected_frames(const CaptureTestCase& c) { return c.fps * seconds_of(expected_duration(c)); }

PictureSize expected_video_size(const CaptureTestCase& c) {
    return c.half ? PictureSize{160, 100} : PictureSize{320, 200};
}

bool elapsed_shown(std::uint64_t recorded_ms, std::chrono::steady_clock::time_point started,
                   std::chrono::steady_clock::time_point now) {
    if (recorded_ms > 0) return recorded_ms >= 1500;
    return now - started >= std::chrono::milliseconds(1500);
}

std::string missing_outcome_detail(RecvStatus status, const std::optional<recording::RecordResult>& received) {
    if (status == RecvStatus::TimedOut) return "no result in time";
    if (status == RecvStatus::Closed || !received) return "the recorder ended without a result";
    if (!*received) return fmt::format("failed: {}", debug_quoted(received->error()));
    return fmt::format("finished: {}", recording::outcome_text(received->value()));
}

std::string finished_text(std::string_view name, const recording::Outcome& outcome) {
    const double seconds = std::chrono::duration<double>(outcome.duration).count();
    return fmt::format("{}: finished ({} frames, {:.2f} s, {}x{}, {}, {} encoder)", name, outcome.frames, seconds,
                       outcome.width, outcome.height, outcome.audio ? "with sound" : "no sound",
                       outcome.hardware ? "hardware" : "software");
}

std::string probe_info_line(const std::filesystem::path& path, const recording::ProbeReport& report,
                            std::uint64_t bytes) {
    return fmt::format("      {}: {} ({} bytes)\n", path_to_utf8(path), recording::format_probe_report(report), bytes);
}

CheckVerdict size_verdict(const recording::ProbeReport& report, const CaptureTestCase& c) {
    const PictureSize want = expected_video_size(c);
    const bool passed = report.h264 && PictureSize{report.width, report.height} == want;
    return {passed, fmt::format("{}x{} vs ({}, {})", report.width, report.height, want.width, want.height)};
}

CheckVerdict duration_verdict(const recording::ProbeReport& report, const CaptureTestCase& c) {
    const double want = seconds_of(expected_duration(c));
    return {std::fabs(report.seconds - want) < 0.4, fmt::format("{:.2f} s vs {:.2f} s", report.seconds, want)};
}

CheckVerdict frames_verdict(const recording::ProbeReport& report, const CaptureTestCase& c) {
    // In whole numbers: 1.1 × 90 is a hair above 99 in floating point, which would let 99 frames pass.
    const std::uint64_t e_thousandths = std::uint64_t{c.fps} * static_cast<std::uint64_t>(expected_duration(c).count());
    const std::uint64_t frames_ten_thousandths = report.frames * 10'000;
    const bool passed = frames_ten_thousandths > 8 * e_thousandths && frames_ten_thousandths < 11 * e_thousandths;
    return {passed, fmt::format("{} vs {:.0f}", report.frames, expected_frames(c))};
}

CheckVerdict colours_verdict(const recording::ProbeReport& report) {
    const auto& c = report.centre;
    return {near_window_colour(c[0], c[1], c[2], 8), debug_byte_list(c)};
}

CheckVerdict sound_verdict(const recording::ProbeReport& report, const CaptureTestCase& c) {
    return {report.audio == c.audio && report.aac == c.audio, fmt::format("audio {} aac {}", report.audio, report.aac)};
}

std::int32_t bar_left(std::uint32_t ticks, std::int32_t client_width) {
    const std::int32_t m = client_width - 40 >= 2 ? client_width - 40 : 1;
    return static_cast<std::int32_t>((ticks / 16) % static_cast<std::uint32_t>(m));
}

}  // namespace tavrin
