#include "gui/list/search.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/text/unicode_case.hpp"

namespace tavrin::gui {

namespace {

bool matches_all(std::string_view text, std::span<const std::string> words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return text.find(w) != std::string_view::npos; });
}

}  // namespace

std::vector<std::string> search_words(std::string_view query) {
    std::vector<std::string> words;
    std::size_t word_begin = 0;
    std::size_t pos = 0;
    auto flush = [&](std::size_t end) {
        if (end > word_begin) words.push_back(fold_for_search(query.substr(word_begin, end - word_begin)));
    };
    while (pos < query.size()) {
        const Utf8Step step = decode_utf8_step(query.substr(pos));
        if (is_white_space(step.scalar)) {
            flush(pos);
            word_begin = pos + step.length;
        }
        pos += step.length;
    }
    flush(pos);
    return words;
}

std::string item_search_text(const ClipItem& item) {
    if (item.kind == "image") return "image picture";
    return fold_for_search(item.preview);
}

const ClipItem* next_matching_item(ItemFilterCursor& cursor, std::span<const std::string> words) {
    while (cursor.position < cursor.items.size()) {
        const ClipItem& item = cursor.items[cursor.position++];
        if (matches_all(item_search_text(item), words)) return &item;
    }
    return nullptr;
}

std::vector<const ClipItem*> filter_items(std::span<const ClipItem> items, std::string_view query) {
    const std::vector<std::string> words = search_words(query);
    std::vector<const ClipItem*> out;
    ItemFilterCursor cursor{items, 0};
    while (const ClipItem* item = next_matching_item(cursor, words)) out.push_back(item);
    return out;
}

}  // namespace tavrin::gui
