// Full Unicode lower- and upper-case mappings of single code points (UnicodeData plus the
// unconditional SpecialCasing entries), for key captions, and the fold search compares text by.
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// One to three code points.
struct CaseMapping {
    char32_t chars[3];
    std::uint8_t size;

    std::u32string_view view() const& { return {chars, size}; }
    // A view of a temporary would dangle (as in a range-for over a call).
    std::u32string_view view() const&& = delete;
};

// A code point without a mapping maps to itself.
CaseMapping to_lower_full(char32_t c);
CaseMapping to_upper_full(char32_t c);

// What search compares: each code point case folded in full (CaseFolding.txt, so ß is "ss"), a
// letter with a canonical decomposition read as what is left of it without its nonspacing marks
// ("Việt" is "viet", "ά" is "α"), those marks and U+0300..U+036F dropped wherever they stand, and
// ø đ ħ ı ŀ ł ŧ, which have no decomposition, read as their base letter. Precomposed and decomposed
// text fold alike; everything else stays. Invalid UTF-8 becomes U+FFFD first.
std::string fold_for_search(std::string_view text);

}  // namespace tavrin
