// Search over the history: the word filter, on text folded by platform/text's fold_for_search
// (case and accents ignored).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/engine_client/history_list.hpp"

namespace tavrin::gui {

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
