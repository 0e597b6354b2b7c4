#include "features/capture/jpeg_encode.hpp"

// stb_image_write's JPEG writer is the one the program uses; kept static to this file so no other
// translation unit's copy can clash with it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
// Its own macros end here, as every file's do; the header's stay, so it builds out of the unity batches.
#undef STBI_WRITE_NO_STDIO
#undef STB_IMAGE_WRITE_STATIC
#undef STB_IMAGE_WRITE_IMPLEMENTATION

#include <cstdint>

namespace tavrin {

namespace {

// The format stores each side in 16 bits.
constexpr std::uint32_t kJpegMaxSide = 65'535;

void collect(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<std::string, std::string> encode_jpeg(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0) return err(std::string("the picture has no pixels"));
    if (picture.width > kJpegMaxSide || picture.height > kJpegMaxSide) {
        return err(std::string("a JPEG can't be wider or taller than 65,535 pixels"));
    }
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    if (picture.rgba.size() != pixels * 4) return err(std::string("the picture's pixel data is incomplete"));

    // stb's writer picks 4:4:4 sampling above quality 90 and scales the Annex K tables by
    // (entry * (200 - 2q) + 50) / 100, at least 1: at 92 that is (entry * 16 + 50) / 100.
    static_assert(kJpegQuality > 90, "below 91 stb_image_write subsamples the chroma");
    std::string out;
    out.reserve(pixels / 2 + 1024);
    const int ok = stbi_write_jpg_to_func(collect, &out, static_cast<int>(picture.width),
                                          static_cast<int>(picture.height), 4, picture.rgba.data(), kJpegQuality);
    if (ok == 0 || out.empty()) return err(std::string("the JPEG encoder failed"));
    return out;
}

}  // namespace tavrin
