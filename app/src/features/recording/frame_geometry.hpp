// The recorder's frame sizes and timing grid: even capture sizes, the halving rule, the frame rate
// and the frame duration. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace tavrin::recording {

// H.264 and NV12 need even sizes: the value rounded down to an even number.
std::uint32_t even_down(std::uint32_t value);

// What the encoder gets for a capture of w × h pixels (both even) and how it is converted: a size
// and its conversion, so not a PictureSize.
struct OutputSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t scale = 1;  // 2: each output pixel averages a 2 × 2 source block
    friend bool operator==(const OutputSize&, const OutputSize&) = default;
};

// Halved when asked or when the capture is larger than 4096 × 2304 (beyond what encoders take);
// even, at least 2. Scale 2 only when the source really holds twice the output.
OutputSize output_size(std::uint32_t capture_width, std::uint32_t capture_height, bool half);

// Frames per second actually used: 1 for 0, at most 60.
std::uint32_t effective_fps(std::uint32_t fps);

// One frame's duration in 100 ns units (10,000,000 / fps, truncated: 333,333 at 30 fps).
std::int64_t frame_duration_units(std::uint32_t fps);

}  // namespace tavrin::recording
