// Frame conversion for the recorder: BGRA screen pictures to NV12 (limited range), the colour
// matrix rule and the encoder's bit-rate rule. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::recording {

enum class ColourMatrix { Bt601, Bt709 };

// Outputs below 720 lines use BT.601, from 720 lines on BT.709. The writer's type attribute and
// the conversion's coefficients both follow this, so the player decodes what we encoded.
ColourMatrix colour_matrix_for_height(std::uint32_t out_height);

// The matrix as Media Foundation's MF_MT_YUV_MATRIX value: 2 for BT.601, 1 for BT.709.
std::uint32_t yuv_matrix_attribute(std::uint32_t out_height);

// width × height × fps × 0.15 bit/s, kept within 2,000,000 and 40,000,000.
std::uint32_t video_bit_rate(std::uint32_t width, std::uint32_t height, std::uint32_t fps);

// Bytes of an NV12 frame: a Y plane and an interleaved chroma plane of half height.
std::size_t nv12_size(std::uint32_t width, std::uint32_t height);

// Fills `dst` (nv12_size bytes) from BGRA rows `stride` bytes apart. With scale 1 the source holds
// out_height rows of out_width pixels; with scale 2 twice as many of each, averaged 2 × 2. Sizes
// are even and at least 2; the caller meets these conditions. No allocation.
void bgra_to_nv12(const std::uint8_t* src, std::size_t stride, std::uint32_t scale, std::uint32_t out_width,
                  std::uint32_t out_height, std::uint8_t* dst);

}  // namespace tavrin::recording
