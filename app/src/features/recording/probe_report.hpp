// The recording probe's report and its pure pieces: the one-line description, the step errors,
// reading an RGB32 frame buffer (top-down or bottom-up) and, for readers that only hand out NV12
// (Wine's), turning NV12 back into RGB32 with the writer's colour rule. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/picture.hpp"

namespace tavrin::recording {

struct ProbeReport {
    std::optional<Picture> picture;  // the first frame, when decoding was asked for
    std::uint64_t frames = 0;
    double seconds = 0;
    std::uint64_t buffer_len = 0;
    std::int32_t stride = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool h264 = false;
    bool audio = false;
    bool aac = false;
    std::array<std::uint8_t, 3> centre{};
};

// "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: none, centre colour #5046C8 (frame buffer
// 256000 bytes, stride 1280)".
std::string format_probe_report(const ProbeReport& report);

// "{step}: {windows error}".
std::string probe_step_error(const std::string& step, const std::string& windows_error);

// Width × height RGBA from an RGB32 buffer (B, G, R, x); a negative stride means bottom-up rows.
// Pixels beyond the buffer are opaque magenta.
Picture bitmap_to_rgba(std::uint32_t width, std::uint32_t height, std::int32_t stride,
                       std::span<const std::uint8_t> bytes);

// Red, green and blue of the pixel at the centre of an RGB32 buffer, counted in buffer order;
// black when the buffer is too short.
std::array<std::uint8_t, 3> centre_colour(std::uint32_t width, std::uint32_t height, std::int32_t stride,
                                          std::span<const std::uint8_t> bytes);

// NV12 (limited range, BT.601 below 720 lines, BT.709 from 720, as the writer made it) to a
// top-down RGB32 buffer of width × 4 bytes a row.
std::vector<std::uint8_t> nv12_to_rgb32(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> nv12);

}  // namespace tavrin::recording
