// JPEG encoding of screenshots. Pure; any thread.
#pragma once

#include <string>

#include "base/picture.hpp"
#include "base/result.hpp"

namespace tavrin {

inline constexpr int kJpegQuality = 92;

// Baseline JFIF (1:1 pixel aspect, no units) at kJpegQuality: the standard luminance and
// chrominance tables scaled by the usual quality rule, every component sampled 1 x 1, the standard
// Huffman tables. The alpha samples are dropped. The error says why nothing was encoded.
Result<std::string, std::string> encode_jpeg(const Picture& picture);

}  // namespace tavrin
