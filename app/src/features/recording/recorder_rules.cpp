/*
 * Works out the recorder's decisions from plain values and keeps no state. An area becomes a
 * capture rectangle in two steps: choose_output picks the monitor and clips, then capture_rect
 * checks and evens the size. The capture loop's timing rests on slot_at, which both the wait and
 * the choice of slot to write use, so they agree on the grid. fps must not be zero, since the
 * frame interval divides by it. The rest settles how a recording ended and builds the texts for
 * the user and the log.
 */
#include "features/recording/recorder_rules.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/text.hpp"

namespace tavrin::recording {

namespace {

// Rectangles that don't meet give right below left or bottom below top; capture_rect turns such a
// result down as too small.
PixelRect clip(const PixelRect& area, const PixelRect& to) {
    return {std::max(area.left, to.left), std::max(area.top, to.top), std::min(area.right, to.right),
            std::min(area.bottom, to.bottom)};
}

double seconds(std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); }

// Rounded to the nearest nanosecond: 33,333,333 at 30 fps, 16,666,667 at 60.
std::chrono::nanoseconds frame_interval(std::uint32_t fps) {
    return std::chrono::nanoseconds((1'000'000'000LL + fps / 2) / fps);
}

}  // namespace

std::optional<ChosenOutput> choose_output(const PixelRect& area, std::span<const OutputCandidate> outputs) {
    // 64-bit sums: an area at the far edge of the virtual screen must not wrap.
    const auto cx = static_cast<std::int32_t>((std::int64_t{area.left} + area.right) / 2);
    const auto cy = static_cast<std::int32_t>((std::int64_t{area.top} + area.bottom) / 2);
    std::optional<ChosenOutput> chosen;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputCandidate& output = outputs[i];
        const bool holds_centre = output.desktop.contains(cx, cy);
        // Once a fallback is held, only the monitor with the centre can replace it. If that one
        // isn't usable, the fallback stays.
        if (chosen && !holds_centre) continue;
        if (!output.usable) continue;
        chosen = ChosenOutput{i, clip(area, output.desktop)};
        if (holds_centre) break;
    }
    return chosen;
}

std::optional<CaptureRect> capture_rect(const PixelRect& clipped) {
    const std::int64_t w = std::int64_t{clipped.right} - clipped.left;
    const std::int64_t h = std::int64_t{clipped.bottom} - clipped.top;
    // The signed 64-bit differences let an inverted rectangle show up as negative here instead of
    // wrapping to a huge size.
    if (w < 2 || h < 2) return std::nullopt;
    // Clearing the lowest bit makes 641 into 640; after the check above the result is at least 2.
    return CaptureRect{clipped.left, clipped.top, static_cast<std::uint32_t>(w & ~std::int64_t{1}),
                       static_cast<std::uint32_t>(h & ~std::int64_t{1})};
}

// The cast drops the fraction: 50 ms at 30 fps is 1.5, so slot 1.
std::int64_t slot_at(std::chrono::nanoseconds elapsed, std::uint32_t fps) {
    return static_cast<std::int64_t>(seconds(elapsed) * fps);
}

std::uint32_t acquire_timeout_ms(std::chrono::nanoseconds elapsed, std::uint32_t fps, bool captured) {
    if (!captured) return 200;
    const std::int64_t next = slot_at(elapsed, fps) + 1;
    const std::chrono::nanoseconds deadline = frame_interval(fps) * next;
    // The rounded interval can put the deadline a little before the slot's exact start, so it may
    // already have passed; zero also keeps a negative wait out of the unsigned result.
    if (deadline <= elapsed) return 0;
    // At 50 ms and 30 fps the next slot is 2, due at 66,666,666 ns; the remaining 16.67 ms become
    // 17.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - elapsed).count();
    return static_cast<std::uint32_t>(std::min<std::int64_t>(ms, 100));
}

std::size_t video_frame_buffers(std::uint32_t out_width, std::uint32_t out_height, std::uint32_t fps) {
    constexpr std::uint64_t kBytes = 64ULL << 20;
    // NV12 takes one and a half bytes a pixel. The minimum of 1 keeps an empty size from dividing
    // by zero below.
    const std::uint64_t frame = std::max<std::uint64_t>(std::uint64_t{out_width} * out_height * 3 / 2, 1);
    // 1280x720 at 30 fps asks for 60 frames of 1,382,400 bytes, but only 48 fit.
    const std::uint64_t most = std::min<std::uint64_t>(std::uint64_t{fps} * 2, kBytes / frame);
    return static_cast<std::size_t>(std::max<std::uint64_t>(most, 2));
}

std::optional<std::int64_t> slot_to_write(std::chrono::nanoseconds elapsed, std::uint32_t fps, std::int64_t last_written,
                                          bool captured, std::chrono::nanoseconds longest) {
    const std::int64_t slot = slot_at(elapsed, fps);
    // Only the current slot is ever offered, so slots missed during a delay are skipped, not
    // caught up. A last_written of -1 lets slot 0 through.
    if (slot <= last_written) return std::nullopt;
    // Slot n starts at n / fps seconds; compared in whole nanoseconds, without rounding.
    if (slot * 1'000'000'000LL >= longest.count() * std::int64_t{fps}) return std::nullopt;
    // At 30 fps slots 0 to 15 are held back, so the first black frame can be slot 16.
    if (!captured && slot <= static_cast<std::int64_t>(fps / 2)) return std::nullopt;
    return slot;
}

std::optional<PixelRect> frame_inside(std::int32_t width, std::int32_t height, std::int32_t t) {
    // A window exactly two borders wide has no inside either.
    if (width - 2 * t <= 0 || height - 2 * t <= 0) return std::nullopt;
    return PixelRect{t, t, width - t, height - t};
}

std::int32_t frame_thickness(std::uint32_t dpi) {
    // Whole-number division drops the fraction, so 120 dpi still gives 2; a DPI below 96, zero
    // included, counts as 96.
    return static_cast<std::int32_t>((2 * std::max<std::uint32_t>(dpi, 96)) / 96);
}

std::chrono::nanoseconds recorded_duration(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds longest) {
    return std::min(elapsed, longest);
}

FinishVerdict finish_verdict(const std::optional<std::string>& loop_error, bool finalize_failed, std::uint64_t frames) {
    const bool empty = frames == 0;
    // The loop's error comes first because it ended the recording; a failed finish after it
    // doesn't replace the sentence.
    if (loop_error) return {*loop_error, empty};
    if (finalize_failed) return {std::string(kVideoNotFinishedText), empty};
    if (empty) return {std::string(kNothingRecordedText), true};
    return {};
}

std::string outcome_text(const Outcome& o) {
    char duration[48];
    std::snprintf(duration, sizeof duration, "%.3f s", seconds(o.duration));
    return path_to_utf8(o.path) + ": " + std::to_string(o.frames) + " frames, " + duration + ", " +
           std::to_string(o.width) + "x" + std::to_string(o.height) + ", " + (o.audio ? "with sound" : "no sound") +
           ", " + (o.hardware ? "hardware" : "software") + " encoder";
}

std::string_view screen_capture_refusal(std::int32_t hr) {
    // E_ACCESSDENIED, DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, DXGI_ERROR_SESSION_DISCONNECTED.
    constexpr std::uint32_t kRefusedForNow[] = {0x80070005u, 0x887A0022u, 0x887A0028u};
    // HRESULT failures are negative as signed numbers, so the code is compared unsigned, like the
    // table.
    const auto code = static_cast<std::uint32_t>(hr);
    if (std::find(std::begin(kRefusedForNow), std::end(kRefusedForNow), code) != std::end(kRefusedForNow)) {
        return kScreenRefusedText;
    }
    return kScreenUnsupportedText;
}

std::string screen_capture_log_line(std::string_view step, std::string_view system_text) {
    return "the screen can't be captured: " + std::string(step) + " failed: " + std::string(system_text);
}

std::string recording_log_line(const CaptureRect& capture, std::uint32_t out_w, std::uint32_t out_h, std::uint32_t fps,
                               std::optional<std::uint32_t> sound_rate, const std::filesystem::path& path) {
    const std::string sound = sound_rate ? "sound at " + std::to_string(*sound_rate) + " Hz" : std::string("no sound");
    return "recording " + std::to_string(capture.width) + "x" + std::to_string(capture.height) + " at (" +
           std::to_string(capture.left) + ", " + std::to_string(capture.top) + ") as " + std::to_string(out_w) + "x" +
           std::to_string(out_h) + " " + std::to_string(fps) + " fps, " + sound + ", to " + path_to_utf8(path);
}

std::string recorded_log_line(std::uint64_t frames, std::chrono::nanoseconds duration, bool hardware) {
    char text[96];
    // The cast matches %llu whatever type std::uint64_t stands for.
    std::snprintf(text, sizeof text, "recorded %llu frames in %.2f s (%s)", static_cast<unsigned long long>(frames),
                  seconds(duration), hardware ? "hardware encoder" : "software encoder");
    return text;
}

}  // namespace tavrin::recording
