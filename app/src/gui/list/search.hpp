// Search over the history: accent- and case-insensitive folding and the word filter.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/engine_client/history_list.hpp"

namespace tavrin::gui {

// Lower-cases (full mapping), drops combining marks U+0300..U+036F and turns the accented Latin
// letters of the search table into their base letters. Everything else is kept.
std::string fold_for_search(std::string_view text);

// The query's words (split at White_Space), each folded. Empty when the query has no word.
std::vector<std::string> search_words(std::string_view query);

// What an item is searched by: "image picture" for a picture, else its folded preview.
std::string item_search_text(const ClipItem& item);

// Walks the items in order; each call returns the next item whose search text contains every
// word, or nullptr at the end.
struct ItemFilterCursor {
    std::span<const ClipItem> items;
    std::size_t position = 0;
};
const ClipItem* next_matching_item(ItemFilterCursor& cursor, std::span<const std::string> words);

// The items that match the query, in list order, pointing into `items`. A query without words
// keeps every item.
std::vector<const ClipItem*> filter_items(std::span<const ClipItem> items, std::string_view query);

}  // namespace tavrin::gui
