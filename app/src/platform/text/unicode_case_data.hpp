// Layout of the case-mapping tables that the build generates from the Unicode Character Database
// (see app/gen/unicode_case.awk). Only unicode_case.cpp reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::unicode_case_data {

// `count` code points first, first + stride, ... each map to itself plus `delta`.
struct CaseRun {
    char32_t first;
    std::uint16_t count;
    std::uint16_t stride;
    std::int32_t delta;
};

// A mapping of one code point to up to three code points.
struct CaseSpecial {
    char32_t code;
    char32_t chars[3];
    std::uint8_t size;
};

// The code points first..last.
struct MarkRange {
    char32_t first;
    char32_t last;
};

// Sorted by code point.
extern const CaseRun kLowerRuns[];
extern const std::size_t kLowerRunsCount;
extern const CaseRun kUpperRuns[];
extern const std::size_t kUpperRunsCount;
extern const CaseSpecial kLowerSpecials[];
extern const std::size_t kLowerSpecialsCount;
extern const CaseSpecial kUpperSpecials[];
extern const std::size_t kUpperSpecialsCount;
// Full case folding: the common entries as runs, the full (several code point) ones as specials.
extern const CaseRun kFoldRuns[];
extern const std::size_t kFoldRunsCount;
extern const CaseSpecial kFoldSpecials[];
extern const std::size_t kFoldSpecialsCount;
// The marks search drops: U+0300..U+036F and the nonspacing marks of canonical decompositions.
extern const MarkRange kDroppedMarks[];
extern const std::size_t kDroppedMarksCount;
// Each code point with a canonical decomposition: its full decomposition without those marks.
extern const CaseSpecial kSearchDecompositions[];
extern const std::size_t kSearchDecompositionsCount;

}  // namespace tavrin::unicode_case_data
