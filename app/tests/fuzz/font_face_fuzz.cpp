// Fuzz target for what the program does with every file of the fonts folders: FreeType opens its
// first face, as a file read in slices and as bytes in memory, the characters it maps are read, the
// atlas's check that a character has an outline runs for some of them, and a few characters are drawn
// as the atlas's builder draws them (its sizes, hinting and colour), those it is told to draw rendered.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target (tools/fuzz-fonts.sh runs it over
// FreeType built as the program's); with gcc it is linked with core/fuzz's replay-and-mutate driver,
// which ctest runs over the test fonts under ASan and UBSan.
//
// Checks: nothing is read outside the bytes; read in slices or whole, a face is refused or read alike;
// a glyph rendered is no larger than the box it was checked with; and each step stays within its
// time, on this thread's own clock (a valid font that costs more holds the GUI).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/owned.hpp"
#include "fuzz_driver.hpp"
#include "gui/theme/font_face.hpp"

namespace {

// Reading a face's characters stops at the program's deadline for a file (kFontFileBudgetMs); the
// step may go past it by the reading of 64 characters. Everything else a real font does in a few
// milliseconds, here under the sanitizers. Busy machines slow the clock of a thread's own time far
// less than the wall clock.
constexpr std::int64_t kReadDeadlineMs = 250;
constexpr std::int64_t kReadLimitMs = kReadDeadlineMs + 100;
constexpr std::int64_t kDrawLimitMs = 250;

std::int64_t thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

std::int64_t now_ms() { return thread_ms(); }

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "font face fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Runs `step` and checks it took less than `limit_ms` of this thread's time.
template <class Step>
auto timed(std::int64_t limit_ms, const char* what, Step&& step) {
    const std::int64_t started = thread_ms();
    auto result = step();
    check(thread_ms() - started < limit_ms, what);
    return result;
}

// Renders `c` as the builder does once it is given the glyph: loaded with its flags at its size, in
// colour when told, then rendered; the bitmap must fit the box it was checked with.
void render_as_the_builder(FT_Face face, char32_t c, int pixel_height, tavrin::gui::GlyphDraw draw) {
    using tavrin::gui::GlyphDraw;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = static_cast<FT_Long>(pixel_height) * 64;
    FT_Request_Size(face, &request);
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT | (draw == GlyphDraw::Colour ? FT_LOAD_COLOR : 0);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), flags) != 0) return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    // A bitmap covers the checked box rounded out to whole pixels.
    const unsigned most = static_cast<unsigned>(tavrin::gui::kMaxGlyphBoxHeights * pixel_height + 2);
    check(face->glyph->bitmap.width <= most && face->glyph->bitmap.rows <= most, "a glyph larger than its box");
}

// A few characters, as the atlas's builder would draw them at the smallest and the largest size it
// bakes, the face taken as a fall-back for emoji (the only one drawn in colour).
void draw_as_the_builder(tavrin::gui::FontLibrary& library, std::string_view bytes, const tavrin::gui::FaceInfo& info) {
    using tavrin::Owned;
    auto glyphs = library.open_glyphs(bytes);
    if (!glyphs) return;
    // The builder's own library, apart from the checks'.
    static const Owned<tavrin::gui::FtLibraryDone> freetype([] {
        FT_Library handle = nullptr;
        return FT_Init_FreeType(&handle) == 0 ? handle : nullptr;
    }());
    Owned<tavrin::gui::FtFaceDone> owner;
    if (FT_New_Memory_Face(freetype.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, owner.put()) != 0)
        return;
    FT_Face face = owner.get();
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    char32_t chars[] = {U'A', 0xE711, 0x1F389, 0};
    if (!info.chars.empty()) chars[3] = info.chars.ranges().front().first;
    for (const int pixel_height : {13, 56}) {
        for (const char32_t c : chars) {
            const tavrin::gui::GlyphDraw draw = glyphs->draw(c, pixel_height, info.colour_layers);
            if (draw != tavrin::gui::GlyphDraw::None) render_as_the_builder(face, c, pixel_height, draw);
        }
    }
}

}  // namespace

namespace tavrin::fuzz {

std::string_view mutation_bytes() {
    static constexpr char kBytes[] = "\x00\x01\x02\x03\x04\x0A\x0C\x10\x7F\x80\xFE\xFF"
                                     "ttcfOTTOtruecmapglyflocaheadhheahmtxmaxpCFF COLRCPAL";
    return {kBytes, sizeof kBytes - 1};
}

}  // namespace tavrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::gui;
    static FontLibrary library;  // one FreeType library for the run, as the program keeps one
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FontStream file;
    file.size = size;
    file.read = [bytes](std::uint64_t offset, std::span<unsigned char> out) {
        check(offset <= bytes.size() && out.size() <= bytes.size() - offset, "a read outside the file");
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
    const FaceReading sliced = timed(kReadLimitMs, "reading a face in slices took too long",
                                     [&] { return library.read_face(file, Deadline{now_ms, now_ms() + kReadDeadlineMs}); });
    const FaceReading whole = timed(kReadLimitMs, "reading a face took too long",
                                    [&] { return library.read_face(bytes, Deadline{now_ms, now_ms() + kReadDeadlineMs}); });
    if (!sliced.out_of_time && !whole.out_of_time) {
        check(sliced.face.has_value() == whole.face.has_value(), "refused one way only");
        check(!whole.face || sliced.face->chars.ranges() == whole.face->chars.ranges(), "other characters");
    }
    if (whole.face) {
        timed(kDrawLimitMs, "drawing a face took too long", [&] {
            // The first character it maps, and two the program asks of every font.
            if (!whole.face->chars.empty()) (void)library.draws(bytes, whole.face->chars.ranges().front().first);
            (void)library.draws(bytes, U'A');
            (void)library.draws(bytes, 0xE711);
            draw_as_the_builder(library, bytes, *whole.face);
            return 0;
        });
    }
    return 0;
}
