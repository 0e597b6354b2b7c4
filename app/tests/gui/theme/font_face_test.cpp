// Which characters a font draws, as FreeType opens it for the atlas: both map formats, collections,
// the faces the atlas's builder can't draw, damaged and hostile files, the deadline, and a real font
// of the system read whole and in slices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/file_read.hpp"
#include "gui/theme/font_face.hpp"
#include "sfnt_builder.hpp"

namespace tavrin::gui {
namespace {

using testing::make_collection;
using testing::make_font;
using testing::SfntSpec;

const Deadline kNoDeadline{};

std::optional<FaceInfo> face_of(const std::string& bytes) {
    FontLibrary library;
    return library.read_face(bytes, kNoDeadline).face;
}

// Whether the builder can draw c from the whole font, as a fall-back found for c is asked.
bool draws(FontLibrary& library, std::string_view bytes, char32_t c) {
    std::optional<GlyphFace> face = library.open_glyphs(bytes);
    return face && face->has_outline(c);
}

// Bytes in memory as a file read in slices, with the slices asked for.
struct SliceFile {
    std::string bytes;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;

    FontStream stream() {
        FontStream s;
        s.size = bytes.size();
        s.read = [this](std::uint64_t offset, std::span<unsigned char> out) {
            reads.emplace_back(offset, out.size());
            if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
            std::memcpy(out.data(), bytes.data() + offset, out.size());
            return true;
        };
        return s;
    }
};

std::string ranges_text(const CharCoverage& c) {
    std::string out;
    char buf[32];
    for (auto [a, b] : c.ranges()) {
        std::snprintf(buf, sizeof buf, "%s%X-%X", out.empty() ? "" : " ", static_cast<unsigned>(a),
                      static_cast<unsigned>(b));
        out += buf;
    }
    return out;
}

TEST(FontFace, BothMapFormatsGiveTheMappedRanges) {
    struct Case {
        const char* name;
        SfntSpec spec;
        const char* ranges;
    };
    const Case cases[] = {
        {"format 4", {{{0x20, 0x7E}, {0x104, 0x107}, {0x410, 0x44F}}}, "20-7E 104-107 410-44F"},
        {"format 4 drops the planes above", {{{0x41, 0x5A}, {0x1F600, 0x1F64F}}}, "41-5A"},
        {"format 13", {{{0x41, 0x5A}, {0x3040, 0x309F}, {0x1F600, 0x1F64F}}, true}, "41-5A 3040-309F 1F600-1F64F"},
        {"adjacent ranges merge", {{{0x41, 0x4F}, {0x50, 0x5A}}, true}, "41-5A"},
        {"nothing above U+10FFFF", {{{0x41, 0x41}, {0x10FFF0, 0x110010}}, true}, "41-41 10FFF0-10FFFF"},
    };
    for (const Case& c : cases) {
        auto face = face_of(make_font(c.spec));
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(ranges_text(face->chars), c.ranges) << c.name;
        EXPECT_FALSE(face->colour_layers) << c.name;
    }
}

TEST(FontFace, HasFindsInsideAndNotBetweenRanges) {
    auto face = face_of(make_font({{{0x41, 0x5A}, {0x3041, 0x3096}, {0x1F600, 0x1F64F}}, true}));
    ASSERT_TRUE(face);
    for (char32_t c : {0x41u, 0x5Au, 0x3042u, 0x1F600u, 0x1F64Fu})
        EXPECT_TRUE(face->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {0x40u, 0x5Bu, 0x3040u, 0x3097u, 0x1F5FFu, 0x1F650u, 0u, 0x10FFFFu})
        EXPECT_FALSE(face->chars.has(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(FontFace, ACollectionGivesItsFirstFace) {
    // The atlas draws the first face of a file, so that is the one read.
    const std::string ttc = make_collection({{{{0x41, 0x5A}}}, {{{0x3040, 0x30FF}, {0x4E00, 0x9FFF}}, true}});
    auto face = face_of(ttc);
    ASSERT_TRUE(face);
    EXPECT_EQ(ranges_text(face->chars), "41-5A");
}

TEST(FontFace, FacesTheBuilderCannotDrawAreRefused) {
    // A refused face must never reach the atlas: ImGui's FreeType builder fails the whole build on a
    // face without a Unicode map, and draws no embedded bitmaps.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"no outlines (a colour-bitmap font)", make_font({{{0x1F600, 0x1F64F}}, true, false})},
        {"symbol encoding", make_font({{{0xF020, 0xF0FF}}, false, true, false, true})},
        {"16 zero bytes of CFF", make_font({{{0x41, 0x5A}}, false, true, true})},
        {"no font", "not a font at all, just some words"},
        {"a web font", "wOFF" + std::string(60, '\0')},
        {"empty", ""},
    };
    FontLibrary library;
    for (const Case& c : cases) {
        EXPECT_FALSE(library.read_face(c.bytes, kNoDeadline).face) << c.name;
        EXPECT_FALSE(draws(library, c.bytes, U'A')) << c.name;
    }
}

TEST(FontFace, DrawsWantsAGlyphWithAnOutline) {
    FontLibrary library;
    const std::string font = make_font({{{0x41, 0x5A}, {0x3040, 0x30FF}}, true});
    EXPECT_TRUE(draws(library, font, U'A'));
    EXPECT_TRUE(draws(library, font, U'あ'));
    EXPECT_FALSE(draws(library, font, U'a'));
    EXPECT_FALSE(draws(library, font, 0x110000));
}

TEST(FontFace, ColourLayersAreSeen) {
    auto face = face_of(make_font({{{0x1F600, 0x1F64F}}, true, true, false, false, true}));
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->colour_layers);
    EXPECT_TRUE(face->chars.has(0x1F600));
}

TEST(FontFace, SlicesReadAsTheWholeFile) {
    const std::string font = make_font({{{0x20, 0x7E}, {0x3040, 0x30FF}}, false});
    SliceFile file{font, {}};
    FontLibrary library;
    auto sliced = library.read_face(file.stream(), kNoDeadline).face;
    ASSERT_TRUE(sliced);
    EXPECT_EQ(ranges_text(sliced->chars), ranges_text(face_of(font)->chars));
    EXPECT_FALSE(file.reads.empty());
    for (auto [offset, length] : file.reads) EXPECT_LE(offset + length, font.size());
}

TEST(FontFace, EveryTruncationOrDamageIsRefusedOrReadWithinBounds) {
    // Under the sanitizers a read outside the bytes fails the test; a damaged face may still open.
    const std::string font = make_font({{{0x41, 0x5A}, {0x3040, 0x30FF}}, false});
    FontLibrary library;
    for (std::size_t n = 0; n < font.size(); ++n) {
        const std::string cut = font.substr(0, n);
        if (auto face = library.read_face(cut, kNoDeadline).face) {
            EXPECT_FALSE(face->chars.has(0x3100)) << n;
        }
        (void)draws(library, cut, U'A');
    }
    for (std::size_t i = 0; i < font.size(); ++i) {
        for (char byte : {'\xFF', '\x00', '\x80'}) {
            std::string bad = font;
            bad[i] = byte;
            (void)library.read_face(bad, kNoDeadline);
            (void)draws(library, bad, U'A');
            (void)draws(library, bad, U'あ');
        }
    }
}

TEST(FontFace, TheDeadlineEndsReadingAManyCharacterMap) {
    // Every other character of the first plane: 32,768 ranges, read 64 characters a clock reading.
    std::vector<std::pair<char32_t, char32_t>> chars;
    for (char32_t c = 0; c < 0x10000; c += 2) chars.push_back({c, c});
    const std::string font = make_font({chars, true});
    FontLibrary library;
    std::int64_t now = 0;
    const Deadline soon{[&now] { return ++now; }, 100};
    const FaceReading late = library.read_face(font, soon);
    EXPECT_FALSE(late.face);
    EXPECT_TRUE(late.out_of_time);
    EXPECT_LE(now, 100);
    const FaceReading whole = library.read_face(font, kNoDeadline);
    ASSERT_TRUE(whole.face);
    EXPECT_EQ(whole.face->chars.ranges().size(), 0x8000u);
}

TEST(FontFace, TheWallClocksCapEndsAReadThatStallsAsLate) {
    // A budget of the reading thread's own time, and a cap on the wall clock: a read that costs its
    // budget is out of time; one that only stalls (a machine that gives the thread no time, a file
    // slow to answer, whose every read past the cap fails) is late, in memory and from a file alike.
    std::vector<std::pair<char32_t, char32_t>> chars;
    for (char32_t c = 0; c < 0x10000; c += 2) chars.push_back({c, c});
    const std::string font = make_font({chars, true});
    struct Case {
        const char* what;
        std::int64_t work_each;   // at each reading of its own clock, on the wall clock too
        std::int64_t stall_each;  // more on the wall clock, at each reading of the thread's
        std::int64_t slow_read;   // on the wall clock, at each read of the file
        bool out_of_time;
        bool stalled;
    };
    for (const Case& c : {Case{"in time", 0, 1, 0, false, false}, Case{"its budget spent", 1, 0, 0, true, false},
                          Case{"the machine gives it no time", 0, 8, 0, true, true},
                          Case{"both at once: too slow", 1, 9, 0, true, false},
                          Case{"a file slow to answer", 0, 0, 200, true, true}}) {
        for (const bool sliced : {false, true}) {
            std::int64_t work = 0;
            std::int64_t wall = 0;
            const Deadline deadline{[&] {
                                        wall += c.work_each + c.stall_each;
                                        return work += c.work_each;
                                    },
                                    100, [&] { return wall; }, 1000};
            SliceFile file{font, {}};
            FontStream stream = file.stream();
            stream.read = [&, read = stream.read](std::uint64_t offset, std::span<unsigned char> out) {
                wall += c.slow_read;
                return read(offset, out);
            };
            FontLibrary library;
            const FaceReading read = sliced ? library.read_face(stream, deadline) : library.read_face(font, deadline);
            const std::string what = std::string(c.what) + (sliced ? ", in slices" : ", in memory");
            if (!sliced && c.slow_read > 0) {
                EXPECT_TRUE(read.face) << what;  // no file to answer slowly
                continue;
            }
            EXPECT_EQ(read.face.has_value(), !c.out_of_time) << what;
            EXPECT_EQ(read.out_of_time, c.out_of_time) << what;
            EXPECT_EQ(read.stalled, c.stalled) << what;
            EXPECT_LE(work, 101) << what;
            EXPECT_LE(wall, 1000 + std::max(c.slow_read, c.work_each + c.stall_each)) << what;
        }
    }
}

TEST(FontFace, MoreRangesThanAnyFontHasAreRefused) {
    std::vector<std::pair<char32_t, char32_t>> chars;
    for (char32_t c = 0; c <= 2 * kMaxCoverageRanges; c += 2) chars.push_back({c, c});
    const FaceReading read = FontLibrary().read_face(make_font({chars, true}), kNoDeadline);
    EXPECT_FALSE(read.face);
    EXPECT_FALSE(read.out_of_time);
}

TEST(FontFace, CharacterMapsTooCostlyToCheckAreNeverOpened) {
    // FreeType checks each record's map as it opens a face: a valid font of many records, or of one
    // record to a map of many variation selectors sharing a long list, held it for minutes.
    struct Case {
        const char* name;
        SfntSpec spec;
        bool opens;
    };
    std::vector<std::pair<char32_t, char32_t>> groups{{0x41, 0x5A}};
    for (char32_t c = 0x4E00; c < 0x4E00 + 2 * 20000; c += 2) groups.push_back({c, c});
    SfntSpec many_records{{{0x41, 0x5A}}, true};
    many_records.map_records = kMaxMapRecords + 1;
    SfntSpec big_map_often{groups, true};  // 240 KB a check
    big_map_often.map_records = 20;
    SfntSpec big_map_twice{groups, true};
    big_map_twice.map_records = 2;
    SfntSpec many_selectors{{{0x41, 0x5A}}, true};
    many_selectors.selectors = kMaxVariationSelectors + 1;
    SfntSpec shared_list{{{0x41, 0x5A}}, true};
    shared_list.selectors = 200;  // each reads the list of 24 KB
    shared_list.selector_ranges = 6000;
    SfntSpec real_selectors{{{0x41, 0x5A}}, true};
    real_selectors.selectors = 16;
    real_selectors.selector_ranges = 100;
    const Case cases[] = {
        {"records over the limit", many_records, false},
        {"a big map behind 20 records", big_map_often, false},
        {"variation selectors over the limit", many_selectors, false},
        {"selectors sharing a long list", shared_list, false},
        {"a big map behind two records", big_map_twice, true},
        {"sixteen selectors", real_selectors, true},
    };
    FontLibrary library;
    for (const Case& c : cases) {
        const std::string font = make_font(c.spec);
        SliceFile file{font, {}};
        EXPECT_EQ(cheap_to_open(file.stream()), c.opens) << c.name;
        EXPECT_EQ(library.read_face(file.stream(), kNoDeadline).face.has_value(), c.opens) << c.name;
        EXPECT_EQ(library.read_face(font, kNoDeadline).face.has_value(), c.opens) << c.name;
        EXPECT_EQ(draws(library, font, U'A'), c.opens) << c.name;
        EXPECT_EQ(library.open_glyphs(font).has_value(), c.opens) << c.name;
    }
}

TEST(FontFace, TheCostlyMapsOfTheTestsAreRefusedFromTheirHeaders) {
    // 65,535 records to one map of 200,000 groups (2.9 MB): half a minute in FreeType.
    const std::filesystem::path path = std::filesystem::path(TAVRIN_TEST_FONTS_DIR) / "costly" / "cmap-records.ttf";
    auto bytes = read_file_bytes(path);
    ASSERT_TRUE(bytes) << path << " is missing: build the test fonts";
    SliceFile file{*bytes, {}};
    FontLibrary library;
    EXPECT_FALSE(library.read_face(file.stream(), kNoDeadline).face);
    std::uint64_t read = 0;
    for (auto [offset, length] : file.reads) read += length;
    EXPECT_LT(read, 64u * 1024) << "read far more than the directory and the maps' headers";
    EXPECT_FALSE(draws(library, *bytes, 0xE711));
}

TEST(FontFace, GlyphsAreDrawnAsTheBuilderWouldDrawThemAtASize) {
    // Glyph 1 is a 500 x 700 box in a font 1,000 high (ascent and descent), so 7 pixels at 10. Its
    // colour layers are itself, or glyph 2, a square of ±extent.
    struct Case {
        const char* name;
        SfntSpec spec;
        bool colour;
        GlyphDraw at_10;
        GlyphDraw at_40;
    };
    const auto layered = [](std::uint16_t layers, std::int16_t extent) {
        SfntSpec spec{{{0x1F600, 0x1F600}}, true};
        spec.colour = true;
        spec.layers = layers;
        spec.layer_extent = extent;
        return spec;
    };
    const Case cases[] = {
        {"a plain glyph", {{{0x1F600, 0x1F600}}, true}, false, GlyphDraw::Outline, GlyphDraw::Outline},
        {"colour not asked", layered(3, 0), false, GlyphDraw::Outline, GlyphDraw::Outline},
        {"three layers", layered(3, 0), true, GlyphDraw::Colour, GlyphDraw::Colour},
        {"as many layers as drawn", layered(kMaxColourLayers, 0), true, GlyphDraw::Colour, GlyphDraw::Colour},
        {"a layer too many", layered(kMaxColourLayers + 1, 0), true, GlyphDraw::Outline, GlyphDraw::Outline},
        {"layers of nearly twice the height", layered(2, 900), true, GlyphDraw::Colour, GlyphDraw::Colour},
        {"layers of 32 times the height", layered(20, 16000), true, GlyphDraw::Outline, GlyphDraw::Outline},
    };
    FontLibrary library;
    for (const Case& c : cases) {
        const std::string font = make_font(c.spec);
        auto glyphs = library.open_glyphs(font);
        ASSERT_TRUE(glyphs) << c.name;
        EXPECT_EQ(glyphs->draw(0x1F600, 10, c.colour), c.at_10) << c.name;
        EXPECT_EQ(glyphs->draw(0x1F600, 40, c.colour), c.at_40) << c.name;
        EXPECT_EQ(glyphs->draw(0x1F601, 10, c.colour), GlyphDraw::None) << c.name << ": no glyph";
    }
}

TEST(FontFace, AGlyphOutOfAllProportionToItsFaceIsNotDrawn) {
    // The builder sizes a face by its ascent and descent: 10 units here, where the box is 700 high.
    SfntSpec flat{{{0x41, 0x5A}}};
    flat.ascent = 8;
    flat.descent = -2;
    FontLibrary library;
    EXPECT_EQ(library.open_glyphs(make_font(flat))->draw(U'A', 14, false), GlyphDraw::None);
    EXPECT_EQ(library.open_glyphs(make_font({{{0x41, 0x5A}}}))->draw(U'A', 14, false), GlyphDraw::Outline);
}

// The damaged fonts the end-to-end tests put in a Wine prefix (make_test_fonts.py): each once made
// the program crash or run out of memory. FreeType opens or refuses each, reading inside the file.
TEST(FontFace, CraftedFontsAreReadInsideTheirBytes) {
    struct Case {
        const char* file;
        bool opens;
    };
    const Case cases[] = {
        {"hhea-at-zero.ttf", true},    {"ttc-version-1-1.ttc", true}, {"loca-1gib.ttf", true},
        {"cmap4-huge.ttf", true},      {"cff-zeroes.otf", false},
    };
    FontLibrary library;
    for (const Case& c : cases) {
        const std::filesystem::path path = std::filesystem::path(TAVRIN_TEST_FONTS_DIR) / "crafted" / c.file;
        auto bytes = read_file_bytes(path);
        ASSERT_TRUE(bytes) << path << " is missing: build the test fonts";
        SliceFile file{*bytes, {}};
        const FaceReading sliced = library.read_face(file.stream(), kNoDeadline);
        const FaceReading whole = library.read_face(*bytes, kNoDeadline);
        EXPECT_EQ(sliced.face.has_value(), c.opens) << c.file;
        EXPECT_EQ(whole.face.has_value(), c.opens) << c.file;
        for (auto [offset, length] : file.reads) EXPECT_LE(offset + length, bytes->size()) << c.file;
        if (whole.face) {
            // The huge map is one range, read in 65,535 steps: not 2^31 entries.
            EXPECT_LE(whole.face->chars.ranges().size(), 2u) << c.file;
            EXPECT_TRUE(whole.face->chars.has(0xE711)) << c.file;
            (void)draws(library, *bytes, 0xE711);
        }
    }
}

TEST(FontFace, ARealFontOfTheSystem) {
    const std::filesystem::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto bytes = read_file_bytes(path);
    ASSERT_TRUE(bytes) << path << " is missing: run tools/deps.sh";
    SliceFile file{*bytes, {}};
    FontLibrary library;
    auto sliced = library.read_face(file.stream(), kNoDeadline).face;
    ASSERT_TRUE(sliced);
    for (char32_t c : {U'A', U'ę', U'Ł', U'ź', U'Ж', U'я', U'€'})
        EXPECT_TRUE(sliced->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {U'日', U'あ', U'한', char32_t(0x1F389)})
        EXPECT_FALSE(sliced->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(ranges_text(sliced->chars), ranges_text(face_of(*bytes)->chars));
    // Only the tables that tell the characters: far less than the file.
    std::uint64_t read = 0;
    for (auto [offset, length] : file.reads) read += length;
    EXPECT_LT(read, bytes->size() / 2);
    EXPECT_TRUE(draws(library, *bytes, U'Ł'));
}

}  // namespace
}  // namespace tavrin::gui
