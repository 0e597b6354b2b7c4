// Picture scaling with the Lanczos filter of radius 3, colour weighted by alpha.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrin {

// The Lanczos-3 kernel: sinc(x) · sinc(x / 3) inside |x| < 3, else 0.
float lanczos3(float x);

// Scales straight-alpha RGBA pixels (`src_w` × `src_h`, rows top to bottom) to `dst_w` × `dst_h`:
// a vertical then a horizontal pass in floating point over premultiplied colour; samples sit at
// pixel centres, the kernel widens by the reduction factor when shrinking, and each output's
// weights sum to 1. A result with alpha 0 is transparent black.
std::vector<std::uint8_t> scale_rgba_lanczos3(const std::vector<std::uint8_t>& src, std::uint32_t src_w,
                                              std::uint32_t src_h, std::uint32_t dst_w, std::uint32_t dst_h);

}  // namespace tavrin
