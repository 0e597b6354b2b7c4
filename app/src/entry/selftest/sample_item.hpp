// The history item the self-test's list checks and snapshot mode build by hand. Pure, any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/engine_client/history_list.hpp"

namespace tavrin {

// A text or picture item from "Notepad", copied once; pinned_at counts only when pinned.
ClipItem make_sample_item(std::string_view id, std::string_view preview, std::int64_t copied, bool pinned,
                          std::int64_t pinned_at, bool image);

// Lines split at line feeds; a final line feed starts no further line; at least 1.
std::size_t sample_line_count(std::string_view text);

}  // namespace tavrin
