#include "base/picture.hpp"

#include <libdeflate.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "base/png_fast_decode.hpp"

namespace tavrin {
namespace {

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Ancillary chunks (text, colour profiles) are inflated by the decoder: bound what they may take.
constexpr std::size_t max_chunk_bytes = std::size_t{16} * 1024 * 1024;
constexpr std::size_t max_chunk_cache_bytes = std::size_t{32} * 1024 * 1024;
// Compact: libdeflate level 4 with the Sub filter, several times faster than zlib at its default
// level for somewhat larger files, and both faster and smaller than stb_image_write. Fast: level 1
// (libdeflate's fastest) with the Up filter, which costs no more than a copy to compute and suits
// screenshots, whose rows often repeat the ones above; about three times faster again, for files
// some 10 % larger for photos and up to twice as large for flat screenshots.
constexpr int compact_level = 4;
constexpr int fast_level = 1;
constexpr unsigned char filter_sub = 1;
constexpr unsigned char filter_up = 2;
constexpr std::size_t idat_chunk_bytes = std::size_t{1} << 20;

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool has_png_signature(std::string_view bytes) {
    return bytes.size() >= sizeof png_signature && std::memcmp(bytes.data(), png_signature, sizeof png_signature) == 0;
}

std::string spng_text(int code) {
    const char* text = spng_strerror(code);
    return text != nullptr && *text != '\0' ? std::string(text) : fmt::format("decoder error {}", code);
}

void put_be32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void put_chunk(std::string& out, const char (&type)[5], const unsigned char* data, std::size_t size) {
    put_be32(out, static_cast<std::uint32_t>(size));
    const std::size_t type_at = out.size();
    out.append(type, 4);
    if (size > 0) out.append(reinterpret_cast<const char*>(data), size);
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + type_at, 4 + size);
    put_be32(out, crc);
}

// Filtered rows (each after its filter byte): Sub takes away the byte a pixel to the left, Up the
// byte above (the rows before the first are zeros).
void sub_filter_row(const unsigned char* in, unsigned char* out, std::size_t n) {
    *out++ = filter_sub;
    std::memcpy(out, in, std::min<std::size_t>(4, n));
    for (std::size_t i = 4; i < n; ++i) out[i] = static_cast<unsigned char>(in[i] - in[i - 4]);
}

void up_filter_row(const unsigned char* in, const unsigned char* above, unsigned char* out, std::size_t n) {
    *out++ = filter_up;
    if (above == nullptr) {
        std::memcpy(out, in, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i] - above[i]);
}

}  // namespace

PixelRows rows_of(const Picture& picture) {
    return PixelRows{picture.width, picture.height, 4, std::size_t{picture.width} * 4, picture.rgba.data()};
}

Result<PixelRows, std::string> decode_png_rows(std::string_view png, PictureScratch& scratch,
                                               std::uint64_t max_pixels) {
    if (!has_png_signature(png)) return err(std::string("the data isn't a PNG file"));
    // Checksums are not verified: a picture other programs show is not refused for a bad one.
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx) return err(std::string("the PNG decoder could not start"));
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_chunk_limits(ctx.get(), max_chunk_bytes, max_chunk_cache_bytes);
    if (int e = spng_set_png_buffer(ctx.get(), png.data(), png.size()); e != 0) return err(spng_text(e));

    // The header alone tells the size; a tiny file can declare a huge picture.
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr); e != 0) return err(spng_text(e));
    if (ihdr.width == 0 || ihdr.height == 0) return err(std::string("the picture has no pixels"));
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    if (pixels > max_pixels) {
        return err(fmt::format("the picture is {} × {} pixels, more than the {} pixels allowed", ihdr.width,
                               ihdr.height, max_pixels));
    }

    if (std::optional<PixelRows> fast = decode_png_fast(png, scratch)) return *fast;

    std::size_t size = 0;
    if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); e != 0) return err(spng_text(e));
    if (size != pixels * 4) return err(std::string("the picture's size is inconsistent"));
    unsigned char* rgba = scratch.pixels.take(size);
    if (rgba == nullptr) return err(std::string("there isn't enough memory for the picture"));
    if (int e = spng_decode_image(ctx.get(), rgba, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); e != 0)
        return err(spng_text(e));
    return PixelRows{ihdr.width, ihdr.height, 4, std::size_t{ihdr.width} * 4, rgba};
}

Result<Picture, std::string> decode_png(std::string_view png) {
    PictureScratch scratch;
    Result<PixelRows, std::string> rows = decode_png_rows(png, scratch);
    if (!rows) return err(std::move(rows).error());
    return picture_of(*rows);
}

Result<Picture, std::string> decode_any_picture(std::string_view bytes) {
    const auto too_large = [] { return err(std::string("the picture is too large")); };
    const auto reason = [] {
        const char* text = stbi_failure_reason();
        return err(std::string(text != nullptr ? text : "unknown error"));
    };
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return too_large();
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The size first, from the header: the pixels of a huge picture are never allocated. A top-down
    // BMP gives its height there as a negative number.
    if (stbi_info_from_memory(data, size, &w, &h, &channels) == 0) return reason();
    const auto side = [](int v) { return static_cast<std::uint64_t>(v < 0 ? -static_cast<std::int64_t>(v) : v); };
    if (side(w) == 0 || side(h) == 0 || side(w) * side(h) > max_picture_pixels) return too_large();
    // Asking for 4 channels converts any other layout to 8-bit RGBA.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, size, &w, &h, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) return reason();
    Picture picture;
    picture.width = static_cast<std::uint32_t>(w);
    picture.height = static_cast<std::uint32_t>(h);
    picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return picture;
}

Result<std::string, std::string> encode_png(const Picture& picture, PngEncoding encoding, PictureScratch* scratch) {
    if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return err(std::string("the picture's pixel data is incomplete"));
    PictureScratch own;
    const std::size_t stride = std::size_t{picture.width} * 4;
    return encode_png(
        picture.width, picture.height,
        [&picture, stride](std::uint32_t y, unsigned char*) { return picture.rgba.data() + y * stride; }, encoding,
        scratch != nullptr ? *scratch : own);
}

Result<std::string, std::string> encode_png(std::uint32_t width, std::uint32_t height, const RgbaRowSource& row,
                                            PngEncoding encoding, PictureScratch& scratch) {
    if (width == 0 || height == 0) return err(std::string("the picture has no pixels"));
    // The format's own limit on a side.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return err(std::string("the picture is too large to encode"));

    const std::size_t stride = std::size_t{width} * 4;
    const std::size_t filtered_size = (stride + 1) * height;
    unsigned char* filtered = scratch.filtered.take(filtered_size);
    // Two spare rows: a converted row stays readable while the next one is converted.
    unsigned char* spares = scratch.rgba.take(stride * 2);
    libdeflate_compressor* compressor = scratch.compressor(encoding == PngEncoding::fast ? fast_level : compact_level);
    if (filtered == nullptr || spares == nullptr) return err(std::string("there isn't enough memory for the PNG"));
    if (compressor == nullptr) return err(std::string("the PNG encoder could not start"));
    const unsigned char* above = nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* in = row(y, spares + (y % 2) * stride);
        unsigned char* out = filtered + y * (stride + 1);
        if (encoding == PngEncoding::fast)
            up_filter_row(in, above, out, stride);
        else
            sub_filter_row(in, out, stride);
        above = in;
    }

    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, filtered_size);
    unsigned char* zlib = scratch.deflated.take(bound);
    if (zlib == nullptr) return err(std::string("there isn't enough memory for the PNG"));
    const std::size_t zlib_size = libdeflate_zlib_compress(compressor, filtered, filtered_size, zlib, bound);
    if (zlib_size == 0) return err(std::string("the PNG encoder failed"));

    std::string out;
    out.reserve(sizeof png_signature + 25 + zlib_size + (zlib_size / idat_chunk_bytes + 1) * 12 + 12);
    out.append(reinterpret_cast<const char*>(png_signature), sizeof png_signature);
    std::string ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", reinterpret_cast<const unsigned char*>(ihdr.data()), ihdr.size());
    for (std::size_t at = 0; at < zlib_size; at += idat_chunk_bytes)
        put_chunk(out, "IDAT", zlib + at, std::min(idat_chunk_bytes, zlib_size - at));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace tavrin
