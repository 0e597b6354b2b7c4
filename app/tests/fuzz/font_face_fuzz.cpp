// Fuzz target for what the program does with every file of the fonts folders: FreeType opens its
// first face, as a file read in slices and as bytes in memory, the characters it maps are read, and
// the atlas's check that a character has an outline runs for some of them.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target (tools/fuzz-fonts.sh runs it over
// FreeType built as the program's); with gcc it is linked with core/fuzz's replay-and-mutate driver,
// which ctest runs over the test fonts under ASan and UBSan.
//
// Checks: nothing is read outside the bytes; read in slices or whole, a face is refused or read alike.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_driver.hpp"
#include "gui/theme/font_face.hpp"

namespace {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "font face fuzz check failed: %s\n", what);
        std::abort();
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
    const FaceReading sliced = library.read_face(file, Deadline{now_ms, now_ms() + 250});
    const FaceReading whole = library.read_face(bytes, Deadline{now_ms, now_ms() + 250});
    if (!sliced.out_of_time && !whole.out_of_time) {
        check(sliced.face.has_value() == whole.face.has_value(), "refused one way only");
        check(!whole.face || sliced.face->chars.ranges() == whole.face->chars.ranges(), "other characters");
    }
    if (whole.face) {
        // The first character it maps, and two the program asks of every font.
        if (!whole.face->chars.empty()) (void)library.draws(bytes, whole.face->chars.ranges().front().first);
        (void)library.draws(bytes, U'A');
        (void)library.draws(bytes, 0xE711);
    }
    return 0;
}
