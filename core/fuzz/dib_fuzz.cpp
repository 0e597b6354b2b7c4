// Fuzz target for the clipboard's DIB gate and the DIB to PNG conversion.
//
// With clang (-fsanitize=fuzzer) this is a libFuzzer target; with gcc it is linked with fuzz_driver.cpp, which
// replays the seeds and mutates them, so ctest exercises the same checks under ASan and UBSan.
//
// Checks: only a DIB the gate accepts converts; an accepted DIB holds all the rows its header declares, so the
// decoder's work is in proportion to the bytes it was given; the direct reading of the common kinds gives what the
// BMP decoder gives; the PNG has the declared size and those pixels, and the way back through a 32-bit DIB gives
// the same pixels (made opaque when their alpha is 0 everywhere, as for any 32-bit DIB); working memory kept from
// one input to the next changes nothing. Run libFuzzer with a small -malloc_limit_mb (e.g. 64): a DIB that
// makes the decoder allocate far more than its own size is the fault this target looks for.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/picture.hpp"
#include "fuzz_driver.hpp"
#include "pasteboard/dib_png.hpp"

namespace {

using namespace tavrin;

using tavrin::fuzz::check;

std::uint64_t rows_of(const DibLayout& layout) {
    return static_cast<std::uint64_t>(layout.height < 0 ? -layout.height : layout.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view dib(reinterpret_cast<const char*>(data), size);
    const bool accepted = dib_within_limits(dib);
    const std::optional<DibLayout> layout = dib_layout(dib);
    if (accepted) {
        check(layout.has_value(), "accepted without a layout");
        const std::uint64_t width = static_cast<std::uint64_t>(layout->width);
        // Every declared bit of every row lies inside the data after the pixel offset.
        check(width * rows_of(*layout) * layout->bit_count <= (14 + size - layout->pixel_offset) * 8,
              "accepted rows beyond the data");
        check(width * rows_of(*layout) <= max_picture_pixels, "accepted beyond the pixel cap");
    }

    const std::optional<Picture> pixels = dib_to_picture(dib);
    const std::optional<Picture> by_bmp_decoder = dib_to_picture(dib, DibDecoder::bmp_decoder);
    check(pixels.has_value() == by_bmp_decoder.has_value(), "the direct reading and the BMP decoder disagree");
    if (pixels) {
        check(pixels->width == by_bmp_decoder->width && pixels->height == by_bmp_decoder->height &&
                  pixels->rgba == by_bmp_decoder->rgba,
              "the direct reading gives other pixels than the BMP decoder");
    }

    const std::optional<std::string> png = dib_to_png(dib);
    check(png.has_value() == pixels.has_value(), "the PNG and the pixels disagree on the DIB");
    // Working memory kept from the inputs before must not change the answer.
    static PictureScratch kept;
    check(dib_to_png(dib, &kept) == png, "kept working memory changes the PNG");
    check(kept.bytes() <= PictureScratch::kept_bytes, "more working memory kept than allowed");
    if (!png) return 0;
    check(accepted, "converted a DIB the gate refused");
    Result<Picture, std::string> picture = decode_png(*png);
    check(picture.ok(), "the PNG made from a DIB doesn't decode");
    check(picture->width == static_cast<std::uint64_t>(layout->width) && picture->height == rows_of(*layout),
          "the PNG has another size than the DIB");
    check(picture->rgba == pixels->rgba, "the PNG holds other pixels than the DIB");

    const std::optional<std::string> back = png_to_dib(*png);
    check(back.has_value(), "the PNG made from a DIB gives no DIB");
    check(dib_within_limits(*back), "the gate refuses a DIB of our own");
    const std::optional<std::string> again = dib_to_png(*back);
    check(again.has_value(), "a DIB of our own doesn't convert");
    Result<Picture, std::string> picture_again = decode_png(*again);
    // Our DIB has 32 bits a pixel: one whose alpha is 0 everywhere (a 16-bit DIB with an alpha mask can
    // give that) comes back opaque.
    std::vector<unsigned char> expected = picture->rgba;
    bool any_alpha = false;
    for (std::size_t i = 3; i < expected.size(); i += 4) any_alpha = any_alpha || expected[i] != 0;
    if (!any_alpha)
        for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    check(picture_again.ok() && picture_again->rgba == expected, "the way back changes the pixels");
    return 0;
}

std::string_view tavrin::fuzz::mutation_bytes() {
    // Header sizes, bit depths, compressions and mask bytes.
    static constexpr char bytes[] = "\x00\x01\x02\x03\x04\x05\x06\x08\x0C\x10\x18\x20\x28\x38\x6C\x7C\x7F\x80\xFF";
    return {bytes, sizeof bytes - 1};
}
