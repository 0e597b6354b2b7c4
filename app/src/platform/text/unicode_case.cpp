#include "platform/text/unicode_case.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/text/unicode_case_data.hpp"

namespace tavrin {

namespace {

using unicode_case_data::CaseRun;
using unicode_case_data::CaseSpecial;

CaseMapping single(char32_t c) { return CaseMapping{{c, 0, 0}, 1}; }

const CaseSpecial* find_special(const CaseSpecial* table, std::size_t count, char32_t c) {
    const CaseSpecial* end = table + count;
    const CaseSpecial* it =
        std::lower_bound(table, end, c, [](const CaseSpecial& s, char32_t v) { return s.code < v; });
    return (it != end && it->code == c) ? it : nullptr;
}

char32_t apply_runs(const CaseRun* runs, std::size_t count, char32_t c) {
    const CaseRun* end = runs + count;
    // The last run that starts at or before c.
    const CaseRun* it = std::upper_bound(runs, end, c, [](char32_t v, const CaseRun& r) { return v < r.first; });
    if (it == runs) return c;
    --it;
    const char32_t offset = c - it->first;
    if (offset % it->stride != 0 || offset / it->stride >= it->count) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

CaseMapping map_full(const CaseSpecial* specials, std::size_t special_count, const CaseRun* runs,
                     std::size_t run_count, char32_t c) {
    if (const CaseSpecial* s = find_special(specials, special_count, c)) {
        return CaseMapping{{s->chars[0], s->chars[1], s->chars[2]}, s->size};
    }
    return single(apply_runs(runs, run_count, c));
}

template <class Map>
std::string map_utf8(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        const CaseMapping mapped = map(step.scalar);
        for (char32_t c : mapped.view()) append_utf8(out, c);
    }
    return out;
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

std::string to_upper_utf8(std::string_view text) { return map_utf8(text, to_upper_full); }

std::string to_lower_utf8(std::string_view text) { return map_utf8(text, to_lower_full); }

}  // namespace tavrin
