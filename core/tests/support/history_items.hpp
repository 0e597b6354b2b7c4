// Pictures and history items as the engine and history tests seed them. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/item.hpp"

namespace tavrin::testing {

// A PNG of the given size with a simple gradient, so every size and seed gives distinct bytes.
// Fails the running test when it can't be encoded.
std::string make_png(std::uint32_t width, std::uint32_t height, unsigned char seed = 0);

// The id the history gives a text item.
std::string text_id(std::string_view text);

// A text item copied at `copied`, as the history stores one.
Item text_item(std::string text, std::int64_t copied, bool pinned = false);

}  // namespace tavrin::testing
