// Font faces opened with FreeType, the atlas's rasteriser: which characters a face draws, read as the
// atlas's builder (Dear ImGui's FreeType builder) opens the face, so that a face it would refuse never
// reaches the atlas, and how the builder would draw each character, so that it is never given one
// that costs far more than a real font's. Font files come from folders any program of the user may
// write to, and a valid font may still be made to cost minutes: FreeType is never given a face whose
// character maps it would take long to check as it opens it, reading a face's characters stops at a
// deadline, and a glyph whose box or colour layers are out of all proportion is drawn plain or not
// at all. Only FreeType reads the fonts' glyphs, and every read stays inside the file. One
// FontLibrary per thread (a FreeType library is not shared between threads); pure apart from the
// reads FreeType asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/owned.hpp"

struct FT_LibraryRec_;
struct FT_FaceRec_;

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

// When reading a face's characters must stop: once the clock of its budget (`now_ms`, the reading
// thread's own time: what the read cost) reaches at_ms, or once the wall clock reaches wall_at_ms,
// which ends a read that stalls (a file slow to answer, a machine that gives the thread no time)
// with its budget not spent. Without a clock, that limit never passes.
struct Deadline {
    std::function<std::int64_t()> now_ms;
    std::int64_t at_ms = 0;
    std::function<std::int64_t()> wall_ms;
    std::int64_t wall_at_ms = 0;
    bool spent() const { return now_ms && now_ms() >= at_ms; }
    bool stalled() const { return wall_ms && wall_ms() >= wall_at_ms; }
};

struct FaceInfo {
    CharCoverage chars;          // characters the face's Unicode map gives a glyph, up to U+10FFFF
    bool colour_layers = false;  // colour glyphs the builder can draw (COLR layers, no SVG glyphs)
};

// FreeType checks every record of a face's character maps as it opens the face, each time the map it
// points at: a font of 65,535 records held it for half a minute. A real font has a handful of records
// and maps of some hundred KB; a face whose maps would cost more than these to check is never opened.
inline constexpr std::size_t kMaxMapRecords = 256;
inline constexpr std::uint64_t kMaxMapCheckBytes = 4u << 20;
// Variation selectors of a map for variation sequences: Unicode has 256.
inline constexpr std::uint32_t kMaxVariationSelectors = 256;

// Whether FreeType may open face 0 of the file: reads its table directory and the headers of its
// character maps, not the maps.
bool cheap_to_open(const FontStream& file);

// How the atlas's builder draws a character of a face at a size.
enum class GlyphDraw {
    None,     // not at all: no glyph, one FreeType can't load, or a box out of all proportion
    Outline,  // its outline, in one colour
    Colour,   // its colour layers
};

// The box of a glyph drawn at height h (the size the builder bakes at, in pixels) is at most this
// many h wide and high; a real glyph's box is one or two (a wide ligature, four).
inline constexpr int kMaxGlyphBoxHeights = 4;
// A glyph is drawn in colour when it has at most this many layers and all of them together fit this
// many h, else as its outline: the builder renders and blends every layer (up to 65,535 a glyph).
inline constexpr int kMaxColourLayers = 48;
inline constexpr int kMaxColourBoxHeights = 2;

struct FtLibraryDone {
    using Handle = FT_LibraryRec_*;
    static Handle null() { return nullptr; }
    static void close(Handle library);
};
// A FreeType library and the faces opened from it, which hold on to it: FreeType closes every face of
// a library it closes, so none may go after it.
using SharedFontLibrary = std::shared_ptr<Owned<FtLibraryDone>>;

struct FtFaceDone {
    using Handle = FT_FaceRec_*;
    static Handle null() { return nullptr; }
    static void close(Handle face);
};

// Face 0 of a font open to tell how the builder draws its characters: at the builder's sizes, with
// its hinting, so that the boxes are those it would render. The bytes it was opened on must outlive it.
class GlyphFace {
public:
    GlyphFace() = default;
    GlyphFace(SharedFontLibrary library, Owned<FtFaceDone> face)
        : library_(std::move(library)), face_(std::move(face)) {}
    GlyphFace(GlyphFace&&) = default;
    GlyphFace& operator=(GlyphFace&& other) noexcept;  // the face goes before its library

    // What the builder draws of `c` at `pixel_height`, in colour only when `colour` is asked and the
    // glyph's layers are few and near each other.
    GlyphDraw draw(char32_t c, int pixel_height, bool colour);
    // Whether `c` has a glyph with an outline, at no size: the builder can draw it from this face.
    bool has_outline(char32_t c);

private:
    bool use_size(int pixel_height);

    SharedFontLibrary library_;  // goes after the face
    Owned<FtFaceDone> face_;
    int size_ = 0;  // the size set on the face, 0 for none; -1 when setting it failed
    std::map<std::tuple<int, char32_t, bool>, GlyphDraw> known_;
};

struct FaceReading {
    std::optional<FaceInfo> face;  // none: refused
    bool out_of_time = false;      // refused because the deadline passed while its characters were read
    bool stalled = false;          // of those, on the wall clock alone, the budget not spent: late, no verdict
};

// More ranges than this is no font anyone draws text with (a real font has a few thousand at most);
// it would only cost memory.
inline constexpr std::size_t kMaxCoverageRanges = 1u << 16;

class FontLibrary {
public:
    FontLibrary();  // a library FreeType could not start refuses every face

    // Face 0 of a font, as the atlas's builder opens it: a face FreeType may open (cheap_to_open) and
    // opens, with a Unicode character map and outlines (the builder draws no embedded bitmaps).
    // Refused otherwise, or when its map gives more than kMaxCoverageRanges ranges, or when the
    // deadline passes (from a file, on the wall clock also as it is read: past its cap, every read fails).
    FaceReading read_face(const FontStream& file, const Deadline& deadline);
    FaceReading read_face(std::string_view bytes, const Deadline& deadline);

    // Face 0 of the whole font opened as the builder opens it; none when refused as above (but for
    // the characters, which are not read).
    std::optional<GlyphFace> open_glyphs(std::string_view bytes);

private:
    FT_LibraryRec_* handle() const { return library_ ? library_->get() : nullptr; }

    SharedFontLibrary library_;
};

}  // namespace tavrin::gui
