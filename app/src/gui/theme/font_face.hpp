// Font faces opened with FreeType, the atlas's rasteriser: which characters a face draws, read as the
// atlas's builder (Dear ImGui's FreeType builder) opens the face, so that a face it would refuse never
// reaches the atlas. Font files come from folders any program of the user may write to: only FreeType
// reads them, every read stays inside the file, and reading a face's characters stops at a deadline.
// One FontLibrary per thread (a FreeType library is not shared between threads); pure apart from the
// reads FreeType asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/owned.hpp"

struct FT_LibraryRec_;

namespace tavrin::gui {

// Sorted, disjoint [first, last] ranges of characters.
class CharCoverage {
public:
    // Ranges may come in any order; a range that continues the last one joins it at once, the rest on finish().
    void add_range(char32_t first, char32_t last);
    void finish();
    bool has(char32_t c) const;
    bool empty() const { return ranges_.empty(); }
    const std::vector<std::pair<char32_t, char32_t>>& ranges() const { return ranges_; }

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_;
};

// A font file open for reading in slices: FreeType reads the tables it needs, not the whole file.
struct FontStream {
    std::uint64_t size = 0;
    // Fills `out` with the bytes from `offset`; false when they can't be read.
    std::function<bool(std::uint64_t offset, std::span<unsigned char> out)> read;
};

// When reading a face's characters must stop. Without a clock it never passes.
struct Deadline {
    std::function<std::int64_t()> now_ms;
    std::int64_t at_ms = 0;
    bool passed() const { return now_ms && now_ms() >= at_ms; }
};

struct FaceInfo {
    CharCoverage chars;          // characters the face's Unicode map gives a glyph, up to U+10FFFF
    bool colour_layers = false;  // colour glyphs the builder draws (COLR layers, no SVG glyphs)
};

struct FaceReading {
    std::optional<FaceInfo> face;  // none: refused
    bool out_of_time = false;      // refused because the deadline passed while its characters were read
};

// More ranges than this is no font anyone draws text with (a real font has a few thousand at most);
// it would only cost memory.
inline constexpr std::size_t kMaxCoverageRanges = 1u << 16;

struct FtLibraryDone {
    using Handle = FT_LibraryRec_*;
    static Handle null() { return nullptr; }
    static void close(Handle library);
};

class FontLibrary {
public:
    FontLibrary();  // a library FreeType could not start refuses every face

    // Face 0 of a font, as the atlas's builder opens it: a face FreeType opens, with a Unicode
    // character map and outlines (the builder draws no embedded bitmaps). Refused otherwise, or when
    // its map gives more than kMaxCoverageRanges ranges, or when the deadline passes.
    FaceReading read_face(const FontStream& file, const Deadline& deadline);
    FaceReading read_face(std::string_view bytes, const Deadline& deadline);

    // Whether the builder draws `c` from face 0 of the whole font: it opens the face as above and `c`
    // has a glyph with an outline.
    bool draws(std::string_view bytes, char32_t c);

private:
    Owned<FtLibraryDone> library_;
};

}  // namespace tavrin::gui
