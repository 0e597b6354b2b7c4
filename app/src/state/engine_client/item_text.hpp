// Texts of one history item: the list row's title and subtitle, the tray menu's shorter title,
// and the relative age. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/engine_client/history_list.hpp"

namespace tavrin {

inline constexpr std::size_t kMenuTitleMaxChars = 48;

// One line: the preview's non-blank lines, trimmed, joined with " ⏎ "; "Image" for a picture.
std::string item_title(const ClipItem& item);

// `item_title` cut to 48 characters, the last being "…" when cut.
std::string menu_title(const ClipItem& item);

// "640 × 400  ·  Photos  ·  now"; `now_ms` is milliseconds since 1970.
std::string item_subtitle(const ClipItem& item, std::int64_t now_ms);

// "now", "{} min", "{} h", "{} d" or "{} wk".
std::string age_text(std::int64_t then_ms, std::int64_t now_ms);

// "1 item", "7 items", "0 items".
std::string count_label(std::uint64_t count, std::string_view singular);

}  // namespace tavrin
