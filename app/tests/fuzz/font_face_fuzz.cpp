// Fuzz target for what the program does with every file of the fonts folders: FreeType opens its
// first face, as a file read in slices and as bytes in memory, and the characters it maps are read
// on the GUI thread; a few characters are checked as the glyph checks do, on their own thread (the
// program's GlyphChecker), and those the checks let through are drawn as the atlas's builder draws
// them on the GUI thread (its sizes, hinting and colour), rendered.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target (tools/fuzz-fonts.sh runs it over
// FreeType built as the program's); with gcc it is linked with core/fuzz's replay-and-mutate driver,
// which ctest runs over the test fonts under ASan and UBSan.
//
// Checks: nothing is read outside the bytes; read in slices or whole, a face is refused or read alike;
// reading its characters ends near its deadline, on this thread's own clock; and what the builder does
// on the GUI thread with a glyph let through is counted, not timed: it loads the glyph as the check
// did (the same work, which the check measured) and renders no more layers, each no larger than the
// box, than the check allowed. A glyph that costs FreeType seconds is no alarm: the program gives its
// check up, and so does this target.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/owned.hpp"
#include "fuzz_driver.hpp"
#include "gui/theme/font_face.hpp"
#include "gui/theme/glyph_checks.hpp"
#include "platform/sys/thread_time.hpp"

namespace {

using namespace tavrin::gui;

// The sanitized build runs FreeType some 10 to 20 times slower than the program (measured on the
// seeds, once warm), and more on an input's first run in a process or on a busy machine: what a
// step may cost past its deadline here is what it may cost natively, 40 times. The deadline itself
// is the program's, on this slower clock: a character map is read less far before it.
constexpr std::int64_t kSanitizerSlowdown = 40;
constexpr std::int64_t kReadDeadlineMs = 250;
// Natively, opening a face and reading 64 characters (between two looks at the clock) cost well
// under a millisecond; a face the program holds the GUI thread for 100 ms with fails.
constexpr std::int64_t kReadOverrunMs = 100 * kSanitizerSlowdown;

std::int64_t thread_ms() {
    static const tavrin::ThreadTime clock = tavrin::this_thread_time();
    return clock() / 1000;
}

void check(bool ok, const char* what) { tavrin::fuzz::check(ok, what); }

// Runs `read` with the program's deadline and checks it ended near it.
FaceReading read_within_deadline(const char* what, const std::function<FaceReading(const Deadline&)>& read) {
    const std::int64_t started = thread_ms();
    const FaceReading out = read(Deadline{thread_ms, started + kReadDeadlineMs});
    check(thread_ms() - started <= kReadDeadlineMs + kReadOverrunMs, what);
    return out;
}

// Renders `c` as the builder does once it is given the glyph: loaded with its flags at its size, in
// colour when told, then rendered; the bitmap must fit the box it was checked with.
void render_as_the_builder(FT_Face face, char32_t c, int pixel_height, GlyphDraw draw) {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = static_cast<FT_Long>(pixel_height) * 64;
    FT_Request_Size(face, &request);
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (draw == GlyphDraw::Colour) {
        // FreeType renders each layer and blends it in.
        FT_LayerIterator layers{};
        FT_UInt layer_glyph = 0;
        FT_UInt colour = 0;
        int count = 0;
        while (count <= kMaxColourLayers && FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &colour, &layers)) ++count;
        check(count <= kMaxColourLayers, "a glyph let through in colour has more layers than may be drawn");
    }
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT | (draw == GlyphDraw::Colour ? FT_LOAD_COLOR : 0);
    if (FT_Load_Glyph(face, glyph, flags) != 0) return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    // A bitmap covers the checked box rounded out to whole pixels.
    const unsigned most = static_cast<unsigned>(kMaxGlyphBoxHeights * pixel_height + 2);
    check(face->glyph->bitmap.width <= most && face->glyph->bitmap.rows <= most, "a glyph larger than its box");
}

// A few characters, checked as the program checks a fall-back found for them (the whole file's
// outline) and as the atlas's builder draws them at the smallest and the largest size it bakes, the
// face taken as a fall-back for emoji (the only one drawn in colour); then those let through drawn
// as the builder draws them.
void check_and_draw(const std::string_view bytes, const FaceInfo& info) {
    // One checker for the run, as the program keeps one; each input's bytes are a font of their own.
    static GlyphChecker checker(tavrin::this_thread_time);
    static const tavrin::Owned<FtLibraryDone> freetype([] {
        FT_Library handle = nullptr;
        return FT_Init_FreeType(&handle) == 0 ? handle : nullptr;
    }());
    char32_t chars[] = {U'A', 0xE711, 0x1F389, 0};
    if (!info.chars.empty()) chars[3] = info.chars.ranges().front().first;
    std::vector<GlyphQuery> queries;
    for (const char32_t c : chars) {
        queries.push_back({c, 0, false});
        for (const int pixel_height : {13, 56}) queries.push_back({c, pixel_height, info.colour_layers});
    }
    const auto font = std::make_shared<const std::string>(bytes);
    const GlyphCheck checked = checker.check("fuzz", font, queries);
    if (checked.end != GlyphCheckEnd::Done) return;
    tavrin::Owned<FtFaceDone> owner;
    if (FT_New_Memory_Face(freetype.get(), reinterpret_cast<const FT_Byte*>(font->data()),
                           static_cast<FT_Long>(font->size()), 0, owner.put()) != 0)
        return;
    FT_Face face = owner.get();
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        if (queries[i].pixel_height == 0 || checked.draws[i] == GlyphDraw::None) continue;
        render_as_the_builder(face, queries[i].c, queries[i].pixel_height, *checked.draws[i]);
    }
}

}  // namespace

namespace tavrin::fuzz {

std::string_view mutation_bytes() {
    static constexpr char kBytes[] = "\x00\x01\x02\x03\x04\x0A\x0B\x0C\x0E\x10\x14\x1D\x7F\x80\xFE\xFF"
                                     "ttcfOTTOtruecmapglyflocaheadhheahmtxmaxpCFF COLRCPAL";
    return {kBytes, sizeof kBytes - 1};
}

}  // namespace tavrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FontLibrary library;  // one FreeType library for the run, as the program keeps one
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FontStream file;
    file.size = size;
    file.read = [bytes](std::uint64_t offset, std::span<unsigned char> out) {
        check(offset <= bytes.size() && out.size() <= bytes.size() - offset, "a read outside the file");
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
    const FaceReading sliced = read_within_deadline(
        "reading a face in slices ran on past its deadline", [&](const Deadline& d) { return library.read_face(file, d); });
    const FaceReading whole = read_within_deadline(
        "reading a face ran on past its deadline", [&](const Deadline& d) { return library.read_face(bytes, d); });
    if (!sliced.out_of_time && !whole.out_of_time) {
        check(sliced.face.has_value() == whole.face.has_value(), "refused one way only");
        check(!whole.face || sliced.face->chars.ranges() == whole.face->chars.ranges(), "other characters");
    }
    if (whole.face) check_and_draw(bytes, *whole.face);
    return 0;
}
