// Which characters a TrueType/OpenType font has glyphs for, read from its table directory and its
// character map alone, so that a fonts folder can be searched for a character without reading whole
// files. Also tells whether the atlas's rasteriser (stb_truetype) can draw the face at all: a face
// it can't open must never reach the atlas, which would fail to build. Every offset and count is
// checked against what was read. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::ui {

// `length` bytes of the file from `offset`; none when the file ends before that or can't be read.
using SliceReader = std::function<std::optional<std::string>(std::uint64_t offset, std::uint32_t length)>;

// Slices of bytes already in memory (a font that is loaded anyway).
SliceReader bytes_slice_reader(std::string_view bytes);

// Sorted, disjoint [first, last] ranges of characters.
class CharCoverage {
public:
    void add_range(char32_t first, char32_t last);  // ranges may come in any order; merged on finish()
    void finish();
    bool has(char32_t c) const;
    bool empty() const { return ranges_.empty(); }
    const std::vector<std::pair<char32_t, char32_t>>& ranges() const { return ranges_; }

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_;
};

struct FaceCoverage {
    CharCoverage chars;
};

// The number of faces: 1 for a plain font file, the count of a collection (.ttc), 0 for a file that
// is neither.
std::uint32_t font_face_count(const SliceReader& read);

// The characters of face `face` (0 for a plain font) that map to a glyph, through the same
// character map the rasteriser picks (the last Unicode one of the table). None when the face can't
// be read or the rasteriser could not use it: no usable character map, no outlines it can draw
// (a colour-bitmap-only emoji font, CFF2), or a required table missing.
std::optional<FaceCoverage> read_face_coverage(const SliceReader& read, std::uint32_t face);

}  // namespace tavrin::ui
