/*
 * Maps code points through sorted tables: a binary search among the special mappings first, then
 * one among the runs. Lower, upper and folded case share map_full and differ only in the tables
 * they pass. fold_for_search walks UTF-8 text and sends each code point through
 * append_search_folded, which folds it, drops marks, replaces what decomposes and ends at the base
 * letter. A table out of order would make the searches miss entries without any error.
 */
#include "platform/text/unicode_case.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/text/unicode_case_data.hpp"

namespace tavrin {

namespace {

using unicode_case_data::CaseRun;
using unicode_case_data::CaseSpecial;
using unicode_case_data::MarkRange;

struct BaseLetter {
    char32_t from;
    char base;
};

// Letters with a stroke or a dot that Unicode doesn't decompose; search has always read them as
// their base letter. Sorted.
constexpr BaseLetter kUndecomposedLetters[] = {
    {0x00F8, 'o'}, {0x0111, 'd'}, {0x0127, 'h'}, {0x0131, 'i'}, {0x0140, 'l'}, {0x0142, 'l'}, {0x0167, 't'},
};
// append_base_letter searches this table by halves, so a misplaced entry would be missed; this
// stops the build instead.
static_assert(std::is_sorted(std::begin(kUndecomposedLetters), std::end(kUndecomposedLetters),
                             [](const BaseLetter& a, const BaseLetter& b) { return a.from < b.from; }));

CaseMapping single(char32_t c) { return CaseMapping{{c, 0, 0}, 1}; }

const CaseSpecial* find_special(const CaseSpecial* table, std::size_t count, char32_t c) {
    const CaseSpecial* end = table + count;
    const CaseSpecial* it =
        std::lower_bound(table, end, c, [](const CaseSpecial& s, char32_t v) { return s.code < v; });
    return (it != end && it->code == c) ? it : nullptr;
}

// Finds the one run that could hold c, then checks that c is a member of it. In a run with first
// 0x100, count 24, stride 2 and delta 1, 0x102 has offset 2 and becomes 0x103, while 0x101 has
// offset 1 and stays as it is.
char32_t apply_runs(const CaseRun* runs, std::size_t count, char32_t c) {
    const CaseRun* end = runs + count;
    // The last run that starts at or before c.
    const CaseRun* it = std::upper_bound(runs, end, c, [](char32_t v, const CaseRun& r) { return v < r.first; });
    // c lies before the first run, so there is no run to step back to.
    if (it == runs) return c;
    --it;
    const char32_t offset = c - it->first;
    if (offset % it->stride != 0 || offset / it->stride >= it->count) return c;
    // Added as signed numbers, since delta may be negative.
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

CaseMapping map_full(const CaseSpecial* specials, std::size_t special_count, const CaseRun* runs,
                     std::size_t run_count, char32_t c) {
    // A hit here ends the search, so a special mapping wins over a run that covers the same code
    // point.
    if (const CaseSpecial* s = find_special(specials, special_count, c)) {
        return CaseMapping{{s->chars[0], s->chars[1], s->chars[2]}, s->size};
    }
    return single(apply_runs(runs, run_count, c));
}

// The one walk over UTF-8 text: `append(out, c)` for each code point.
template <class Append>
std::string map_utf8(std::string_view text, Append append) {
    std::string out;
    // Only a first size: mappings can make the text longer or shorter.
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        append(out, step.scalar);
    }
    return out;
}

CaseMapping fold_case_full(char32_t c) {
    using namespace unicode_case_data;
    return map_full(kFoldSpecials, kFoldSpecialsCount, kFoldRuns, kFoldRunsCount, c);
}

bool is_dropped_mark(char32_t c) {
    using namespace unicode_case_data;
    const MarkRange* end = kDroppedMarks + kDroppedMarksCount;
    // This is the first range that starts after c, so only the one before it can hold c; at the
    // table's start there is none.
    const MarkRange* it =
        std::upper_bound(kDroppedMarks, end, c, [](char32_t v, const MarkRange& r) { return v < r.first; });
    return it != kDroppedMarks && c <= (it - 1)->last;
}

void append_base_letter(std::string& out, char32_t c) {
    const auto* end = std::end(kUndecomposedLetters);
    const auto* it = std::lower_bound(std::begin(kUndecomposedLetters), end, c,
                                      [](const BaseLetter& b, char32_t v) { return b.from < v; });
    if (it != end && it->from == c) {
        out += it->base;
        return;
    }
    append_utf8(out, c);
}

void append_search_folded(std::string& out, char32_t c) {
    if (c < 0x80) {
        // Most text: nothing below U+0080 decomposes, and only A-Z fold.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    using namespace unicode_case_data;
    // Folded first: a fold may bring marks (İ is i and a dot) and decomposes to lower case.
    const CaseMapping folded = fold_case_full(c);
    for (char32_t f : folded.view()) {
        // A mark standing alone in decomposed text ends here too, which is how such text comes to
        // match the precomposed form.
        if (is_dropped_mark(f)) continue;
        if (const CaseSpecial* d = find_special(kSearchDecompositions, kSearchDecompositionsCount, f)) {
            // What is left of a decomposition may itself be a letter with a stroke: ǿ leaves ø,
            // which append_base_letter writes as o.
            for (std::uint8_t i = 0; i < d->size; ++i) append_base_letter(out, d->chars[i]);
            continue;
        }
        append_base_letter(out, f);
    }
}

}  // namespace

CaseMapping to_lower_full(char32_t c) {
    using namespace unicode_case_data;
    return map_full(kLowerSpecials, kLowerSpecialsCount, kLowerRuns, kLowerRunsCount, c);
}

CaseMapping to_upper_full(char32_t c) {
    using namespace unicode_case_data;
    return map_full(kUpperSpecials, kUpperSpecialsCount, kUpperRuns, kUpperRunsCount, c);
}

// Both texts of a comparison have to be folded. Positions in the result don't fit the original:
// "Việt" takes 6 bytes and its fold "viet" 4.
std::string fold_for_search(std::string_view text) { return map_utf8(text, append_search_folded); }

}  // namespace tavrin
