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

// A full mapping of one code point to one to three code points.
struct CaseSpecial {
    char32_t code;
    char32_t chars[3];
    std::uint8_t size;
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

}  // namespace tavrin::unicode_case_data
