// What the self-test's checks and snapshot mode build by hand: a history item and sample
// pictures for the capture, thumbnail and Preview checks. Pure, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/picture.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin {

// ---- Items --------------------------------------------------------------------------------

// A text or picture item from "Notepad", copied once; pinned_at counts only when pinned.
ClipItem make_sample_item(std::string_view id, std::string_view preview, std::int64_t copied, bool pinned,
                          std::int64_t pinned_at, bool image);

// Lines split at line feeds; a final line feed starts no further line; at least 1.
std::size_t sample_line_count(std::string_view text);

// ---- Pictures -----------------------------------------------------------------------------

// width × height, the pixel at column x, row y being (dx·x, dy·y, blue, 255).
Picture gradient_picture(std::uint32_t width, std::uint32_t height, std::uint32_t dx, std::uint32_t dy,
                         std::uint8_t blue);

// One colour everywhere.
Picture plain_picture(std::uint32_t width, std::uint32_t height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);

// The size that encoded picture bytes (PNG, JPEG, BMP) decode to; none when they don't.
std::optional<PictureSize> decoded_size(std::string_view bytes);

}  // namespace tavrin
