// The PNG decoder's fast path and its fallback, and the encoder's output.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/picture.hpp"
#include "base/png_fast_decode.hpp"
#include "support/crafted_png.hpp"

namespace tavrin {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::png_chunk;
using testing::png_of;

// The Paeth predictor of the PNG format: a is the left byte, b the one above, c the one above
// left. It picks whichever is nearest to a + b - c, with ties going to a, then b. For a = 10, b =
// 20, c = 15 the distances are 5, 5 and 0, so the answer is c.
int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Image data of `pixels` (rows of `row_bytes`), row y filtered with filter (first + y) % 5.
std::string filtered_rows(const Bytes& pixels, std::size_t row_bytes, std::size_t bpp, int first) {
    std::string raw;
    const std::size_t rows = pixels.size() / row_bytes;
    for (std::size_t y = 0; y < rows; ++y) {
        const int filter = (first + static_cast<int>(y)) % 5;
        raw += static_cast<char>(filter);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int x = pixels[y * row_bytes + i];
            // The left neighbour is the same channel of the previous pixel, hence `bpp` bytes
            // back. Neighbours outside the picture count as 0, and all of them come from the
            // unfiltered pixels, which is what a decoder has rebuilt by then.
            const int a = i >= bpp ? pixels[y * row_bytes + i - bpp] : 0;
            const int b = y > 0 ? pixels[(y - 1) * row_bytes + i] : 0;
            const int c = y > 0 && i >= bpp ? pixels[(y - 1) * row_bytes + i - bpp] : 0;
            // Indexed by filter number: none, sub, up, average, Paeth. The average is taken in
            // int, so 200 and 100 give 150 rather than a sum cut to 8 bits.
            const int predicted[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            // Differences wrap modulo 256: 5 predicted as 250 gives -245, stored as 11, and the
            // decoder's 250 + 11 = 261 wraps back to 5.
            raw += static_cast<char>((x - predicted[filter]) & 0xFF);
        }
    }
    return raw;
}

Bytes varied_bytes(std::size_t n, unsigned seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned overflow is well defined, so a seed gives the same bytes on every run. The top
        // byte is used below because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        // Mostly smooth with jumps, so every predictor sees both small and large differences.
        out[i] = static_cast<unsigned char>(i % 7 == 0 ? seed >> 24 : (i * 13) & 0xFF);
    }
    return out;
}

Bytes with_opaque_alpha(const Bytes& rgb) {
    Bytes rgba;
    // Takes three bytes per step, so the size of `rgb` must be a multiple of 3.
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

TEST(PngFastPath, EveryRowFilterOfRgbAndRgba) {
    constexpr std::uint32_t w = 9, h = 7;
    for (const int colour : {2, 6}) {
        const std::size_t bpp = colour == 6 ? 4 : 3;
        const Bytes pixels = varied_bytes(std::size_t{w} * h * bpp, static_cast<unsigned>(colour));
        const Bytes expected = colour == 6 ? pixels : with_opaque_alpha(pixels);
        // Moving the first filter through all five puts each filter on each row, the top one
        // included, where the row above counts as zeros.
        for (int first = 0; first < 5; ++first) {
            for (const int parts : {1, 3}) {
                const std::string png = png_of(w, h, 8, colour, filtered_rows(pixels, w * bpp, bpp, first), {}, parts);
                // Called directly as well, because decode_png has a fallback and its result alone
                // would not show that the fast path had refused the file.
                const std::optional<Picture> fast = decode_png_fast(png);
                ASSERT_TRUE(fast.has_value()) << "colour " << colour << " first filter " << first;
                EXPECT_EQ(fast->rgba, expected) << "colour " << colour << " first filter " << first;
                const Result<Picture, std::string> decoded = decode_png(png);
                ASSERT_TRUE(decoded.ok()) << decoded.error();
                EXPECT_EQ(decoded->rgba, expected);
            }
        }
    }
}

TEST(PngFastPath, EveryFilterOnNoisyRowsOfManyWidths) {
    // Noise makes every predictor choice matter (Paeth's ties and all three of its answers); the
    // widths put the last pixel of a row at every offset.
    for (const std::uint32_t w : {1u, 2u, 3u, 5u, 16u, 33u, 257u}) {
        constexpr std::uint32_t h = 6;
        for (const int colour : {2, 6}) {
            const std::size_t bpp = colour == 6 ? 4 : 3;
            Bytes pixels(std::size_t{w} * h * bpp);
            std::uint32_t seed = w * 31u + static_cast<std::uint32_t>(colour);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                // Runs of equal bytes among the noise give ties.
                pixels[i] = i % 5 == 0 ? pixels[i / 2] : static_cast<unsigned char>(seed >> 24);
            }
            const Bytes expected = colour == 6 ? pixels : with_opaque_alpha(pixels);
            for (int first = 0; first < 5; ++first) {
                const std::string png = png_of(w, h, 8, colour, filtered_rows(pixels, w * bpp, bpp, first));
                const std::optional<Picture> fast = decode_png_fast(png);
                ASSERT_TRUE(fast.has_value()) << w << " colour " << colour;
                EXPECT_EQ(fast->rgba, expected) << w << " colour " << colour << " first filter " << first;
            }
        }
    }
}

TEST(PngFastPath, OtherKindsAreLeftToTheFullDecoder) {
    struct Case {
        const char* what;
        int depth, colour;
        std::string extra;
        std::string raw;  // one row of two pixels, filter byte first
        Bytes expected;
    };
    const std::string plte = png_chunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));
    // Expected pixels are always 8-bit RGBA. Grey is repeated into three channels, and 16-bit
    // samples keep their high byte. The one-entry tRNS gives palette index 0 alpha 5, while index
    // 2 has no entry and stays opaque. In the last case the first pixel equals the transparent
    // colour 1, 2, 3 and gets alpha 0. The explicit string lengths are needed because the data
    // holds zero bytes.
    const Case cases[] = {
        {"grey", 8, 0, "", std::string("\0\x11\x22", 3), {0x11, 0x11, 0x11, 255, 0x22, 0x22, 0x22, 255}},
        {"grey and alpha", 8, 4, "", std::string("\0\x11\x80\x22\x00", 5), {0x11, 0x11, 0x11, 0x80, 0x22, 0x22, 0x22, 0}},
        {"palette with transparency", 8, 3, plte + png_chunk("tRNS", std::string("\x05", 1)),
         std::string("\0\x00\x02", 3), {0x10, 0x20, 0x30, 5, 0x70, 0x80, 0x90, 255}},
        {"16-bit RGBA", 16, 6, "",
         std::string("\0\x12\0\x34\0\x56\0\x78\0\x01\0\x02\0\x03\0\x7f\0", 17),
         {0x12, 0x34, 0x56, 0x78, 0x01, 0x02, 0x03, 0x7f}},
        {"RGB with a transparent colour", 8, 2, png_chunk("tRNS", std::string("\0\x01\0\x02\0\x03", 6)),
         std::string("\0\x01\x02\x03\x04\x05\x06", 7), {1, 2, 3, 0, 4, 5, 6, 255}},
    };
    for (const Case& c : cases) {
        const std::string png = png_of(2, 1, c.depth, c.colour, c.raw, c.extra);
        EXPECT_FALSE(decode_png_fast(png).has_value()) << c.what;
        const Result<Picture, std::string> decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error();
        EXPECT_EQ(decoded->rgba, c.expected) << c.what;
    }
}

TEST(PngFastPath, DamagedChecksumsStillReadAndBadDataFails) {
    const Bytes pixels = varied_bytes(4 * 3 * 4, 1);
    const std::string good = png_of(4, 3, 8, 6, filtered_rows(pixels, 16, 4, 0));
    // The last IDAT byte is the end of the stream's Adler-32; the 4 before IEND are the IDAT's CRC.
    const std::size_t iend = good.size() - 12;
    std::string bad_adler = good;
    // This byte also counts towards the chunk's CRC, which is not computed again, so both
    // checksums are wrong in this file.
    bad_adler[iend - 5] = static_cast<char>(bad_adler[iend - 5] ^ 0x55);
    std::string bad_crc = good;
    bad_crc[iend - 1] = static_cast<char>(bad_crc[iend - 1] ^ 0x55);
    for (const std::string& png : {bad_adler, bad_crc}) {
        const Result<Picture, std::string> decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->rgba, pixels);
    }
    // A filter type that doesn't exist, a stream short of rows, no image data: refused by both paths.
    std::string bad_filter = filtered_rows(pixels, 16, 4, 0);
    // The first byte of the data is the top row's filter type; PNG defines only 0 to 4.
    bad_filter[0] = 7;
    // A row takes 17 bytes, the filter byte and 4 pixels of 4 bytes, so this keeps two of the
    // three rows the header declares.
    const std::string short_rows = filtered_rows(pixels, 16, 4, 0).substr(0, 17 * 2);
    // The 25 bytes after the signature are the whole IHDR chunk: 4 for the length, 4 for the type,
    // 13 of data and 4 for the CRC.
    const std::string no_data = "\x89PNG\r\n\x1a\n" + good.substr(8, 25) + png_chunk("IEND", "");
    for (const std::string& png : {png_of(4, 3, 8, 6, bad_filter), png_of(4, 3, 8, 6, short_rows), no_data}) {
        EXPECT_FALSE(decode_png_fast(png).has_value());
        const Result<Picture, std::string> decoded = decode_png(png);
        ASSERT_FALSE(decoded.ok());
        EXPECT_FALSE(decoded.error().empty());
    }
}

// Walks the chunks of `png`, checking each CRC; answers the joined image data and the IDAT count.
std::string checked_image_data(const std::string& png, int& idat_chunks) {
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string data;
    idat_chunks = 0;
    std::size_t at = 8;
    std::string type;
    // 12 bytes are the least a chunk can take, so its length and type can be read without running
    // past the end.
    while (type != "IEND" && at + 12 <= png.size()) {
        // The length is big-endian. Each char becomes unsigned first, or a byte of 0x80 and above
        // would be sign-extended and spoil the higher bits.
        const std::uint32_t length = static_cast<std::uint32_t>(
            (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
            (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]));
        type = png.substr(at + 4, 4);
        const std::string crc = png.substr(at + 8 + length, 4);
        // The CRC covers the type and the data but not the length field, hence the start at `at +
        // 4`.
        EXPECT_EQ(crc, testing::be32_bytes(testing::crc32(png, at + 4, at + 8 + length))) << type;
        if (type == "IDAT") {
            data += png.substr(at + 8, length);
            ++idat_chunks;
        }
        at += 12 + length;
    }
    EXPECT_EQ(type, "IEND");
    // Also shows that nothing follows IEND.
    EXPECT_EQ(at, png.size());
    return data;
}

TEST(EncodePng, WritesAValidFileInSeveralDataChunks) {
    // Noise compresses badly: more than one megabyte of image data, so more than one IDAT chunk.
    Picture p;
    p.width = 700;
    p.height = 500;
    p.rgba.resize(std::size_t{700} * 500 * 4);
    std::uint32_t seed = 9;
    for (unsigned char& byte : p.rgba) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    const std::string png = encode_png(p).value();
    // After the two sides come bit depth 8, colour type 6 for RGBA, and zeros for the compression,
    // filter and interlace methods.
    EXPECT_EQ(png.substr(8, 25), png_chunk("IHDR", testing::be32_bytes(700) + testing::be32_bytes(500) +
                                                       std::string("\x08\x06\x00\x00\x00", 5)));
    int idat_chunks = 0;
    // The chunks are joined first because together they carry one zlib stream, which may be split
    // at any byte.
    const std::string stream = checked_image_data(png, idat_chunks);
    EXPECT_GT(idat_chunks, 1);
    // The stream inflates, Adler-32 checked, to exactly one filter byte and 2,800 bytes per row.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // A row is 1 + 700 * 4 = 2801 bytes. With the buffer exactly full size, a longer stream fails
    // for lack of room and a shorter one shows up in `produced`.
    std::string raw(std::size_t{2801} * 500, '\0');
    std::size_t produced = 0;
    EXPECT_EQ(libdeflate_zlib_decompress(d, stream.data(), stream.size(), raw.data(), raw.size(), &produced),
              LIBDEFLATE_SUCCESS);
    // Freed before the ASSERT below, which may leave the test early.
    libdeflate_free_decompressor(d);
    EXPECT_EQ(produced, raw.size());
    const Result<Picture, std::string> back = decode_png(png);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->rgba, p.rgba);
}

}  // namespace
}  // namespace tavrin
