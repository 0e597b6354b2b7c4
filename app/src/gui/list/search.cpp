#include "gui/list/search.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/text/unicode_case.hpp"

namespace tavrin::gui {

namespace {

struct BaseLetter {
    char32_t from;
    char base;
};

// Accented lower-case Latin letters that search treats as their base letter; sorted.
constexpr BaseLetter kBaseLetters[] = {
    {0x00E0, 'a'}, {0x00E1, 'a'}, {0x00E2, 'a'}, {0x00E3, 'a'}, {0x00E4, 'a'}, {0x00E5, 'a'},
    {0x00E7, 'c'}, {0x00E8, 'e'}, {0x00E9, 'e'}, {0x00EA, 'e'}, {0x00EB, 'e'}, {0x00EC, 'i'},
    {0x00ED, 'i'}, {0x00EE, 'i'}, {0x00EF, 'i'}, {0x00F1, 'n'}, {0x00F2, 'o'}, {0x00F3, 'o'},
    {0x00F4, 'o'}, {0x00F5, 'o'}, {0x00F6, 'o'}, {0x00F8, 'o'}, {0x00F9, 'u'}, {0x00FA, 'u'},
    {0x00FB, 'u'}, {0x00FC, 'u'}, {0x00FD, 'y'}, {0x00FF, 'y'}, {0x0101, 'a'}, {0x0103, 'a'},
    {0x0105, 'a'}, {0x0107, 'c'}, {0x0109, 'c'}, {0x010B, 'c'}, {0x010D, 'c'}, {0x010F, 'd'},
    {0x0111, 'd'}, {0x0113, 'e'}, {0x0115, 'e'}, {0x0117, 'e'}, {0x0119, 'e'}, {0x011B, 'e'},
    {0x011D, 'g'}, {0x011F, 'g'}, {0x0121, 'g'}, {0x0123, 'g'}, {0x0125, 'h'}, {0x0127, 'h'},
    {0x0129, 'i'}, {0x012B, 'i'}, {0x012D, 'i'}, {0x012F, 'i'}, {0x0131, 'i'}, {0x0135, 'j'},
    {0x0137, 'k'}, {0x013A, 'l'}, {0x013C, 'l'}, {0x013E, 'l'}, {0x0140, 'l'}, {0x0142, 'l'},
    {0x0144, 'n'}, {0x0146, 'n'}, {0x0148, 'n'}, {0x014D, 'o'}, {0x014F, 'o'}, {0x0151, 'o'},
    {0x0155, 'r'}, {0x0157, 'r'}, {0x0159, 'r'}, {0x015B, 's'}, {0x015D, 's'}, {0x015F, 's'},
    {0x0161, 's'}, {0x0163, 't'}, {0x0165, 't'}, {0x0167, 't'}, {0x0169, 'u'}, {0x016B, 'u'},
    {0x016D, 'u'}, {0x016F, 'u'}, {0x0171, 'u'}, {0x0173, 'u'}, {0x0175, 'w'}, {0x0177, 'y'},
    {0x017A, 'z'}, {0x017C, 'z'}, {0x017E, 'z'}, {0x0219, 's'}, {0x021B, 't'},
};

static_assert(std::is_sorted(std::begin(kBaseLetters), std::end(kBaseLetters),
                             [](const BaseLetter& a, const BaseLetter& b) { return a.from < b.from; }));

bool is_combining_mark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

void append_folded(std::string& out, char32_t c) {
    if (is_combining_mark(c)) return;
    const auto* end = std::end(kBaseLetters);
    const auto* it = std::lower_bound(std::begin(kBaseLetters), end, c,
                                      [](const BaseLetter& b, char32_t v) { return b.from < v; });
    if (it != end && it->from == c) {
        out += it->base;
        return;
    }
    append_utf8(out, c);
}

bool matches_all(std::string_view text, std::span<const std::string> words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return text.find(w) != std::string_view::npos; });
}

}  // namespace

std::string fold_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        const CaseMapping lowered = to_lower_full(step.scalar);
        for (char32_t c : lowered.view()) append_folded(out, c);
    }
    return out;
}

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
