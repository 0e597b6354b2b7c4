/*
 * Checks the conversion between DIB bytes and PNG in both directions, along with the gate that
 * refuses a DIB on its header and length. The tests write headers, masks, colour tables and rows
 * byte by byte, convert them, decode the PNG again and compare RGBA pixels listed top row first.
 * Small cases spell out their bytes and expected pixels; a generator builds larger pictures of
 * many kinds together with the pixels they must give. Those also go through both decoders, which
 * have to agree. The remaining tests cover reused working memory and the DIB written from a PNG.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/picture.hpp"
#include "pasteboard/dib_png.hpp"

namespace tavrin {
namespace {

using Rgba = std::vector<unsigned char>;

// Writes the low byte first, as DIB fields are stored, whatever the byte order of the machine;
// bits above the sixteenth are dropped.
void put16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so the mask 0x00FF0000 comes out as the bytes 00 00 FF 00.
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Goes from the highest byte down, so 28 00 00 00 reads as 40. The cast keeps a byte above
    // 0x7F from being sign-extended into the higher bits, and `at` throws if the data is too
    // short.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}
std::uint32_t get16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8);
}

// A BITMAPINFOHEADER-style header of `size` bytes (40, 108 or 124), the rest zero.
std::string info_header(std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint32_t compression,
                        std::uint32_t colours_used = 0, std::uint32_t size = 40) {
    std::string h;
    put32(h, size);
    // The casts keep the bit pattern of a negative size: a height of -2 is stored as 0xFFFFFFFE,
    // which marks top-down rows.
    put32(h, static_cast<std::uint32_t>(width));
    put32(h, static_cast<std::uint32_t>(height));
    put16(h, 1);
    put16(h, bits);
    put32(h, compression);
    put32(h, 0);
    put32(h, 2835);
    put32(h, 2835);
    // Zero stands for the full table of the bit depth, such as 256 colours at 8 bits.
    put32(h, colours_used);
    put32(h, 0);
    // The fields above fill exactly 40 bytes, so this changes nothing for the short header and
    // zero-fills the longer ones. Their colour masks lie in that zeroed part, at bytes 40 to 55,
    // and a test that needs them must write them there. Masks and colour table that follow a
    // 40-byte header are left to the caller.
    h.resize(size, '\0');
    return h;
}

// Twelve bytes with 16-bit unsigned sizes, so this header can't express a negative height and has
// no field for compression or colours used.
std::string core_header(std::uint16_t width, std::uint16_t height, std::uint16_t bits) {
    std::string h;
    put32(h, 12);
    put16(h, width);
    put16(h, height);
    put16(h, 1);
    put16(h, bits);
    return h;
}

// Uses EXPECT because ASSERT works only in functions returning void. On failure it hands back an
// empty picture, so the caller goes on and its pixel comparison fails too, without reading a
// missing value.
Picture decoded(const std::optional<std::string>& png) {
    EXPECT_TRUE(png.has_value());
    if (!png) return {};
    Result<Picture, std::string> picture = decode_png(*png);
    EXPECT_TRUE(picture.ok());
    return picture.ok() ? std::move(picture).value() : Picture{};
}

Picture picture_of(std::uint32_t w, std::uint32_t h, Rgba rgba) { return Picture{w, h, std::move(rgba)}; }

// 8-bit, 2 x 2, bottom-up: the bottom row holds indices 1 and 2, the top row 3 and 4.
std::string indexed_rows() { return std::string("\x01\x02\0\0\x03\x04\0\0", 8); }

// Offsets count from the start of a BMP file, hence the 14 bytes of file header that the DIB
// itself lacks. After the DIB header come the masks, then the colour table, then the pixels: a
// 16-bit picture with bit fields and two colours starts at 14 + 40 + 12 + 8 = 74.
TEST(DibLayout, PixelOffsetsOfTheBmpFile) {
    struct Case {
        const char* what;
        std::string header;
        std::uint64_t offset;
    };
    // Colours take three bytes after a core header and four after the others. Masks add 12 bytes,
    // or 16 with alpha, only after a 40-byte header; the 124-byte header holds them inside, so its
    // pixels follow it directly.
    const Case cases[] = {
        {"core header, 8 bit", core_header(2, 2, 8), 14 + 12 + 256 * 3},
        {"core header, 24 bit", core_header(2, 2, 24), 14 + 12},
        {"info header, 8 bit, 16 colours used", info_header(2, 2, 8, 0, 16), 14 + 40 + 16 * 4},
        {"info header, 8 bit, all colours", info_header(2, 2, 8, 0, 0), 14 + 40 + 256 * 4},
        {"info header, 1 bit", info_header(2, 2, 1, 0, 0), 14 + 40 + 2 * 4},
        {"info header, 24 bit", info_header(2, 2, 24, 0), 14 + 40},
        {"info header, 32 bit, bit fields", info_header(2, 2, 32, 3), 14 + 40 + 12},
        {"info header, 32 bit, alpha bit fields", info_header(2, 2, 32, 6), 14 + 40 + 16},
        {"info header, 16 bit, bit fields, 2 colours used", info_header(2, 2, 16, 3, 2), 14 + 40 + 12 + 2 * 4},
        {"v5 header, 32 bit, bit fields", info_header(2, 2, 32, 3, 0, 124), 14 + 124},
    };
    for (const Case& c : cases) {
        // Enough zero bytes for the largest table here, 1024 bytes, and the small rows after it,
        // so no case lacks data.
        const std::string dib = c.header + std::string(4096, '\0');
        const std::optional<DibLayout> layout = dib_layout(dib);
        ASSERT_TRUE(layout.has_value()) << c.what;
        EXPECT_EQ(layout->pixel_offset, c.offset) << c.what;
    }
}

TEST(DibToPng, CoreHeaderPaletteSitsBeforeOffset794) {
    std::string dib = core_header(2, 2, 8);
    // The table is filled completely, although the pixels use only colours 1 to 4. Values above
    // 255, such as the red of colour 128, keep their low byte.
    for (int i = 0; i < 256; ++i) {  // blue, green, red
        dib.push_back(static_cast<char>(i));
        dib.push_back(static_cast<char>(255 - i));
        dib.push_back(static_cast<char>(i * 2));
    }
    // 14 + 12 + 256 * 3 = 794; a table read with four bytes per colour would put the pixels 256
    // bytes too far on.
    ASSERT_EQ(dib.size() + 14, 794u);
    dib += indexed_rows();
    const Picture p = decoded(dib_to_png(dib));
    EXPECT_EQ(p.width, 2u);
    EXPECT_EQ(p.height, 2u);
    // The top row holds indices 3 and 4. Colour 3 is stored as blue 3, green 252, red 6, so the
    // first pixel is 6, 252, 3 and opaque.
    EXPECT_EQ(p.rgba, (Rgba{6, 252, 3, 255, 8, 251, 4, 255, 2, 254, 1, 255, 4, 253, 2, 255}));
}

TEST(DibToPng, ColoursUsedSizeTheTableBeforeOffset118) {
    // An 8-bit picture with only 16 colours: the table is 64 bytes instead of 1024, and assuming
    // the full one would look for pixels beyond the data.
    std::string dib = info_header(2, 2, 8, 0, 16);
    for (int i = 0; i < 16; ++i) {  // blue, green, red, reserved
        dib.push_back(static_cast<char>(10 * i));
        dib.push_back(static_cast<char>(20 + i));
        dib.push_back(static_cast<char>(200 - i));
        dib.push_back('\0');
    }
    ASSERT_EQ(dib.size() + 14, 118u);
    dib += indexed_rows();
    const Picture p = decoded(dib_to_png(dib));
    // Colour 3 is blue 30, green 23, red 197, which gives the first pixel 197, 23, 30.
    EXPECT_EQ(p.rgba, (Rgba{197, 23, 30, 255, 196, 24, 40, 255, 199, 21, 10, 255, 198, 22, 20, 255}));
}

TEST(DibToPng, IndicesBeyondAShortColourTableAreBlack) {
    // 16 colours used by an 8-bit picture whose pixels name colours 15, 16 and 255: the last two
    // are not in the table, and must read the same every time.
    std::string dib = info_header(3, 1, 8, 0, 16);
    // Every listed colour is the same and none is black, so a black pixel can't have come from the
    // table.
    for (int i = 0; i < 16; ++i) dib += std::string("\x10\x20\x30\0", 4);
    // Three one-byte pixels and one byte of padding, since rows are filled up to four bytes. The
    // length is given because the literal contains a zero byte.
    dib += std::string("\x0F\x10\xFF\0", 4);
    const Rgba expected{0x30, 0x20, 0x10, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Both ways of decoding must give the same black, so the result doesn't hang on which one a
    // conversion takes.
    for (const DibDecoder decoder : {DibDecoder::fastest, DibDecoder::bmp_decoder}) {
        const std::optional<Picture> picture = dib_to_picture(dib, decoder);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->rgba, expected);
    }
    EXPECT_EQ(decoded(dib_to_png(dib)).rgba, expected);
}

TEST(DibToPng, BitFieldMasksSitBeforeOffset66) {
    // Compression 3 with a 40-byte header, so three masks of four bytes stand between the header
    // and the only pixel: 14 + 40 + 12 = 66.
    std::string dib = info_header(1, 1, 32, 3);
    put32(dib, 0x000000FF);  // red in the low byte
    put32(dib, 0x0000FF00);
    put32(dib, 0x00FF0000);  // blue in the third byte
    ASSERT_EQ(dib.size() + 14, 66u);
    // Read as a little-endian number this is 0x00332211, so the low-byte red mask picks 0x11. A
    // decoder that ignored the masks would swap red and blue. With no alpha mask the pixel is
    // opaque.
    dib += std::string("\x11\x22\x33\x00", 4);
    const Picture p = decoded(dib_to_png(dib));
    EXPECT_EQ(p.rgba, (Rgba{0x11, 0x22, 0x33, 255}));
}

TEST(DibToPng, TopDownRowsKeepTheirOrder) {
    std::string up = info_header(1, 2, 24, 0);
    // A row of one 24-bit pixel takes three bytes and one of padding. The same eight bytes serve
    // both pictures, so only the sign of the height can change the order of the result.
    up += std::string("\x01\x02\x03\0\x04\x05\x06\0", 8);  // bottom row first
    std::string down = info_header(1, -2, 24, 0);
    down += std::string("\x01\x02\x03\0\x04\x05\x06\0", 8);  // top row first
    EXPECT_EQ(decoded(dib_to_png(up)).rgba, (Rgba{6, 5, 4, 255, 3, 2, 1, 255}));
    EXPECT_EQ(decoded(dib_to_png(down)).rgba, (Rgba{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(DibToPng, AlphaOfThirtyTwoBitPictures) {
    struct Case {
        const char* what;
        std::string header;
        std::string pixels;  // BGRA
        Rgba expected;
    };
    // The header is created with zeroed masks, which are overwritten in place below; appending
    // them would push the pixels four words too far.
    std::string v5 = info_header(2, 1, 32, 3, 0, 124);
    // Masks of a V5 header: red, green, blue, alpha.
    std::string masks;
    put32(masks, 0x00FF0000);
    put32(masks, 0x0000FF00);
    put32(masks, 0x000000FF);
    put32(masks, 0xFF000000);
    v5.replace(40, 16, masks);
    // The rule looks at the whole picture, not at single pixels. If every alpha is 0 the picture
    // becomes opaque, but one value of 0x80 is enough to keep the 0 of the pixel next to it.
    const Case cases[] = {
        {"all alpha 0 becomes opaque", info_header(2, 1, 32, 0), std::string("\x01\x02\x03\0\x04\x05\x06\0", 8),
         Rgba{3, 2, 1, 255, 6, 5, 4, 255}},
        {"one non-zero alpha keeps them all", info_header(2, 1, 32, 0),
         std::string("\x01\x02\x03\0\x04\x05\x06\x80", 8), Rgba{3, 2, 1, 0, 6, 5, 4, 0x80}},
        {"v5 bit fields with alpha 0 become opaque", v5, std::string("\x01\x02\x03\0\x04\x05\x06\0", 8),
         Rgba{3, 2, 1, 255, 6, 5, 4, 255}},
        {"v5 bit fields keep real alpha", v5, std::string("\x01\x02\x03\x10\x04\x05\x06\x00", 8),
         Rgba{3, 2, 1, 0x10, 6, 5, 4, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(dib_to_png(c.header + c.pixels)).rgba, c.expected) << c.what;
    }
}

TEST(DibToPng, RefusesWhatTheHeaderDoesNotSupport) {
    const std::string pixel("\x01\x02\x03\x00", 4);
    // A table of 4,294,967,295 colours at four bytes each is about 16 GiB. In 32-bit arithmetic
    // that product wraps around, so the size has to be worked out in a wider type to be compared
    // with the data.
    std::string huge_table = info_header(1, 1, 8, 0, 0xFFFFFFFFu);
    huge_table += std::string(8, '\0');
    struct Case {
        const char* what;
        std::string dib;
    };
    // Several cases miss by the least possible amount. Four 24-bit pixels make a 12-byte row, so
    // four rows need 48 bytes and the cut one has 47; the 40-byte case ends right after its
    // header; and 11 and 125 lie just outside the header sizes from 12 to 124.
    const Case cases[] = {
        {"empty", ""},
        {"three bytes", std::string("\x28\0\0", 3)},
        {"exactly 40 bytes with a 40-byte header", info_header(1, 1, 24, 0)},
        {"header size 11", std::string("\x0B\0\0\0", 4) + std::string(60, '\0')},
        {"header size 125", std::string("\x7D\0\0\0", 4) + std::string(200, '\0')},
        {"header size 16 in 30 bytes", std::string("\x10\0\0\0", 4) + std::string(26, '\0')},
        {"zero width", info_header(0, 1, 24, 0) + pixel},
        {"negative width", info_header(-1, 1, 24, 0) + pixel},
        {"zero height", info_header(1, 0, 24, 0) + pixel},
        {"colour table beyond the data", huge_table},
        {"rows cut short", info_header(4, 4, 24, 0) + std::string(47, '\x7F')},
        {"not a picture", std::string(64, '\xFF')},
    };
    for (const Case& c : cases) {
        // The gate is asked directly as well, so a DIB refused only later, by the decoder, would
        // still fail the test.
        EXPECT_FALSE(dib_within_limits(c.dib)) << c.what;
        EXPECT_EQ(dib_to_png(c.dib), std::nullopt) << c.what;
    }
}

// A header whose compression the BMP decoder can't read, or reads as "none" when the gate took it
// for compressed data: the gate refuses it, so no row is ever checked against the data or read.
TEST(DibLimits, OnlyCompressionsTheDecoderReadsPass) {
    // A 128-byte BITMAPV5 DIB declaring 4 x 16,777,216 pixels with a compression above 2^31: the
    // decoder once read it as uncompressed and filled a quarter of a gigabyte from four bytes.
    std::string v5_bomb = info_header(4, 16'777'216, 32, 0x80000003u, 0, 124);
    std::string masks;
    put32(masks, 0x00FF0000);
    put32(masks, 0x0000FF00);
    put32(masks, 0x000000FF);
    put32(masks, 0xFF000000);
    // The masks go over bytes 40 to 55 of the header, so its length stays 124 and the pixels still
    // start right behind it.
    v5_bomb.replace(40, 16, masks);
    v5_bomb += std::string(4, '\x7F');
    // 124 bytes of header and four of data. The declared 4 x 16,777,216 pixels come to 67,108,864,
    // the same count as 8192 x 8192, so the pixel cap lets them through and the refusal has to
    // come from elsewhere.
    ASSERT_EQ(v5_bomb.size(), 128u);
    struct Case {
        const char* what;
        std::string dib;
    };
    // Complete rows for a 4 x 4 picture at 32 bits, so that the cases using them aren't refused
    // for missing data.
    const std::string rows_4x4_32(4 * 4 * 4, '\x7F');
    // Depth, compression and header size are judged together: bit fields fail at 24 bits, and
    // alpha bit fields fail at 24 bits or in a 124-byte header, though each passes in the list
    // below in another combination.
    const Case refused[] = {
        {"v5, 32 bit, compression 0x80000003", v5_bomb},
        {"info header, 24 bit, compression 0xC9000003",
         info_header(4, 16'777'216, 24, 0xC9000003u) + std::string(88, '\x7F')},
        {"info header, 32 bit, compression 0xFFFFFFFF", info_header(4, 4, 32, 0xFFFFFFFFu) + rows_4x4_32},
        {"info header, 8 bit, run-length 8", info_header(4, 4, 8, 1, 2) + std::string(8 + 16, '\x01')},
        {"info header, 4 bit, run-length 4", info_header(4, 4, 4, 2, 2) + std::string(8 + 16, '\x01')},
        {"info header, 32 bit, JPEG", info_header(4, 4, 32, 4) + rows_4x4_32},
        {"info header, 32 bit, PNG", info_header(4, 4, 32, 5) + rows_4x4_32},
        {"v5 header, 32 bit, alpha bit fields", info_header(4, 4, 32, 6, 0, 124) + rows_4x4_32},
        {"info header, 24 bit, alpha bit fields", info_header(4, 4, 24, 6) + std::string(16, '\xFF') + rows_4x4_32},
        {"info header, 32 bit, CMYK", info_header(4, 4, 32, 11) + rows_4x4_32},
        {"info header, 24 bit, bit fields", info_header(4, 4, 24, 3) + std::string(12, '\xFF') + rows_4x4_32},
        {"info header, 2 bit", info_header(4, 4, 2, 0, 4) + std::string(16 + 16, '\x01')},
        {"info header, 48 bit", info_header(4, 4, 48, 0) + std::string(4 * 24, '\x01')},
    };
    for (const Case& c : refused) {
        // Stop at the first miss: a bomb that passes the gate costs seconds in the decoder.
        ASSERT_FALSE(dib_within_limits(c.dib)) << c.what;
        EXPECT_EQ(dib_to_png(c.dib), std::nullopt) << c.what;
    }
    // The three masks follow the 40-byte header, so they are appended here and not written into it
    // as for the V5 header above.
    std::string bit_fields = info_header(4, 4, 32, 3);
    put32(bit_fields, 0x00FF0000);
    put32(bit_fields, 0x0000FF00);
    put32(bit_fields, 0x000000FF);
    // Close relatives of the refused cases, to show that the gate is not simply strict. Each has
    // its full data: the 1-bit one, for instance, has two colours in 8 bytes and four rows of 4
    // bytes.
    const Case accepted[] = {
        {"info header, 32 bit, none", info_header(4, 4, 32, 0) + rows_4x4_32},
        {"info header, 32 bit, bit fields", bit_fields + rows_4x4_32},
        {"info header, 16 bit, none", info_header(4, 4, 16, 0) + std::string(4 * 8, '\x01')},
        {"info header, 32 bit, alpha bit fields", info_header(4, 4, 32, 6) + masks + rows_4x4_32},
        {"info header, 1 bit", info_header(4, 4, 1, 0, 2) + std::string(8 + 16, '\x01')},
        {"core header, 24 bit", core_header(4, 4, 24) + std::string(4 * 12, '\x01')},
    };
    for (const Case& c : accepted) {
        EXPECT_TRUE(dib_within_limits(c.dib)) << c.what;
        EXPECT_NE(dib_to_png(c.dib), std::nullopt) << c.what;
    }
}

// BI_ALPHABITFIELDS: a 40-byte header, then red, green, blue and alpha masks, at 16 or 32 bits.
TEST(DibToPng, AlphaBitFieldsAreReadWithTheirFourMasks) {
    // The height is fixed at 1, so row order plays no part. The masks are written in the order
    // given, which must be red, green, blue, alpha, and `rows` must already include any padding.
    auto alpha_bit_fields = [](std::int32_t width, std::uint32_t bits, std::initializer_list<std::uint32_t> masks,
                               const std::string& rows) {
        std::string dib = info_header(width, 1, bits, 6);
        for (std::uint32_t mask : masks) put32(dib, mask);
        return dib + rows;
    };
    struct Case {
        const char* what;
        std::string dib;
        Rgba expected;
    };
    // In the 16-bit case the bytes 21 F3 read as 0xF321: alpha F, red 3, green 2, blue 1. Each
    // four-bit value is widened by repeating it, so 3 becomes 0x33. The second pixel, 0x0F00, is
    // full red with alpha 0, and keeps that 0 because the first pixel's alpha isn't zero.
    const Case cases[] = {
        {"the usual masks", alpha_bit_fields(2, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                             std::string("\x01\x02\x03\x80\x04\x05\x06\xFF", 8)),
         Rgba{3, 2, 1, 0x80, 6, 5, 4, 255}},
        {"alpha 0 everywhere is opaque", alpha_bit_fields(1, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                                          std::string("\x01\x02\x03\x00", 4)),
         Rgba{3, 2, 1, 255}},
        {"red in the low byte", alpha_bit_fields(1, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                                                 std::string("\x11\x22\x33\x44", 4)),
         Rgba{0x11, 0x22, 0x33, 0x44}},
        {"16 bit, 4-4-4-4", alpha_bit_fields(2, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, std::string("\x21\xF3\x00\x0F", 4)),
         Rgba{0x33, 0x22, 0x11, 0xFF, 0xFF, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dib_within_limits(c.dib)) << c.what;
        // A DIB within the limits must not also be reported as too large.
        EXPECT_FALSE(dib_too_large(c.dib)) << c.what;
        EXPECT_EQ(decoded(dib_to_png(c.dib)).rgba, c.expected) << c.what;
        // Repeats the check without the trip through PNG, so a failure here points at the DIB
        // decoding and not at the PNG coding.
        const std::optional<Picture> picture = dib_to_picture(c.dib);
        ASSERT_TRUE(picture.has_value()) << c.what;
        EXPECT_EQ(picture->rgba, c.expected) << c.what;
    }
}

TEST(DibLimits, PixelCapAppliesBeforeAnyPixelIsRead) {
    // 100000 x 100000 declared in a few bytes: refused from the header alone.
    const std::string bomb = info_header(100000, 100000, 32, 0) + std::string(16, '\0');
    EXPECT_FALSE(dib_within_limits(bomb));
    EXPECT_EQ(dib_to_png(bomb), std::nullopt);
    // Around the cap with all rows present (1 bit per pixel keeps the test small).
    auto one_bit = [](std::int32_t w, std::int32_t h) {
        // Rows are padded to 32 bits: 8192 pixels take 1024 bytes, and one pixel more takes 1028.
        // The width is widened first, so the sum can't overflow.
        const std::uint64_t stride = (static_cast<std::uint64_t>(w) + 31) / 32 * 4;
        // Widened before the sign is changed, because negating the lowest 32-bit value would
        // overflow.
        const std::uint64_t rows = static_cast<std::uint64_t>(h < 0 ? -static_cast<std::int64_t>(h) : h);
        // The eight zero bytes are the two-colour table. All rows are really there, so a refusal
        // can only be due to the pixel count.
        return info_header(w, h, 1, 0, 2) + std::string(8, '\0') + std::string(static_cast<std::size_t>(stride * rows), '\0');
    };
    EXPECT_TRUE(dib_within_limits(one_bit(8192, 8192)));  // exactly the cap
    EXPECT_FALSE(dib_within_limits(one_bit(8193, 8192)));
    // One row over the cap with top-down rows: the count must use the height without its sign, or
    // a negative product would slip under the limit.
    EXPECT_FALSE(dib_within_limits(one_bit(8192, -8193)));
    // Beyond the cap is too large (a copy to report as such); within it, or broken, is not.
    EXPECT_TRUE(dib_too_large(bomb));
    EXPECT_TRUE(dib_too_large(one_bit(8193, 8192)));
    EXPECT_TRUE(dib_too_large(one_bit(8192, -8193)));
    EXPECT_FALSE(dib_too_large(one_bit(8192, 8192)));
    // A negative width makes the header broken, not large, although the numbers without their
    // signs are far beyond the cap.
    EXPECT_FALSE(dib_too_large(info_header(-100000, 100000, 32, 0) + std::string(16, '\0')));
    EXPECT_FALSE(dib_too_large(std::string("\x7D\0\0\0", 4) + std::string(200, '\0')));
}

// The kinds of DIB programs put on the clipboard, written from known pixels.
enum class DibKind {
    // The numeric value of a kind goes into the noise seed and into failure messages, so inserting
    // or reordering entries changes the test pixels and the numbers shown.
    rgb32_alpha,       // BI_RGB, the fourth byte is alpha
    rgb32_no_alpha,    // BI_RGB with the fourth byte 0 everywhere: opaque
    rgb24,             // BI_RGB, rows padded to 4 bytes
    rgb16,             // BI_RGB, 5-5-5
    bitfields16_565,   // BI_BITFIELDS, 5-6-5
    bitfields32,       // BI_BITFIELDS with the usual masks after a 40-byte header: the fourth byte is ignored
    bitfields32_rgba,  // BI_BITFIELDS with red in the low byte
    v5_bitfields32,    // BITMAPV5HEADER, BI_BITFIELDS with an alpha mask
    v5_rgb32,          // BITMAPV5HEADER, BI_RGB
    v4_rgb24,          // BITMAPV4HEADER, BI_RGB
    palette8,
    palette4,
    palette1,
    core_palette8,  // BITMAPCOREHEADER: 3-byte colours, bottom-up only
    core_palette1,
    core_rgb24,
};

struct DibShape {
    std::int32_t width, height;  // negative height: top-down rows
    DibKind kind;
};

// Widens a 5- or 6-bit value to 8 bits by repeating its top bits at the bottom, so that the
// largest value reaches 255: 31 gives 248 | 7 and 63 gives 252 | 3. Any other bit count is treated
// as 6.
std::uint32_t expand_bits(std::uint32_t v, int bits) {
    return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
}

// The pixels of a test picture (a palette picture uses only colours of its palette), and the DIB
// that holds them.
struct DibCase {
    Rgba expected;
    std::string dib;
};

// Draws each pixel once and writes it twice: encoded into the DIB rows, and as the RGBA a decoder
// should return. Where a format loses precision or alpha, the expected value is worked out from
// what was stored, not from the colour first drawn.
DibCase dib_case(const DibShape& shape) {
    const std::uint32_t w = static_cast<std::uint32_t>(shape.width);
    const std::uint32_t h = static_cast<std::uint32_t>(shape.height < 0 ? -shape.height : shape.height);
    const bool top_down = shape.height < 0;
    const DibKind kind = shape.kind;
    const bool core = kind == DibKind::core_palette8 || kind == DibKind::core_palette1 || kind == DibKind::core_rgb24;
    // Zero means the kind has no palette; the code below tests for that to choose between indices
    // and direct colours.
    const int palette_bits = kind == DibKind::palette8 || kind == DibKind::core_palette8   ? 8
                             : kind == DibKind::palette4                                   ? 4
                             : kind == DibKind::palette1 || kind == DibKind::core_palette1 ? 1
                                                                                           : 0;
    const std::uint32_t bits = palette_bits != 0 ? static_cast<std::uint32_t>(palette_bits)
                               : kind == DibKind::rgb24 || kind == DibKind::v4_rgb24 || kind == DibKind::core_rgb24 ? 24
                               : kind == DibKind::rgb16 || kind == DibKind::bitfields16_565 ? 16
                                                                                           : 32;
    const bool bitfields = kind == DibKind::bitfields16_565 || kind == DibKind::bitfields32 ||
                           kind == DibKind::bitfields32_rgba || kind == DibKind::v5_bitfields32;
    const std::uint32_t header = kind == DibKind::v5_bitfields32 || kind == DibKind::v5_rgb32 ? 124
                                 : kind == DibKind::v4_rgb24                                   ? 108
                                                                                               : 40;
    // The table always has its full size, 256, 16 or 2 colours, which agrees with the colours-used
    // field left at 0 below.
    const std::uint32_t colours = palette_bits != 0 ? 1u << palette_bits : 0;
    std::string dib = core ? core_header(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                                         static_cast<std::uint16_t>(bits))
                           : info_header(shape.width, shape.height, bits, bitfields ? 3 : 0, 0, header);
    // Masks lie inside the long header but behind the short one, so the first branch replaces
    // bytes and the others append. The kinds with a long header and no bit fields need neither.
    if (header > 40 && bitfields) {
        std::string masks;
        put32(masks, 0x00FF0000);
        put32(masks, 0x0000FF00);
        put32(masks, 0x000000FF);
        put32(masks, 0xFF000000);
        dib.replace(40, 16, masks);
    } else if (kind == DibKind::bitfields16_565) {
        put32(dib, 0xF800);
        put32(dib, 0x07E0);
        put32(dib, 0x001F);
    } else if (kind == DibKind::bitfields32) {
        put32(dib, 0x00FF0000);
        put32(dib, 0x0000FF00);
        put32(dib, 0x000000FF);
    } else if (kind == DibKind::bitfields32_rgba) {
        put32(dib, 0x000000FF);
        put32(dib, 0x0000FF00);
        put32(dib, 0x00FF0000);
    }
    for (std::uint32_t i = 0; i < colours; ++i) {  // blue, green, red, reserved (not after a core header)
        // Values wrap to a byte: colour 7 has blue 259, stored as 3. The pixel loop repeats these
        // three formulas for the expected colours, so the two places must change together.
        dib.push_back(static_cast<char>(i * 37));
        dib.push_back(static_cast<char>(255 - i * 11));
        dib.push_back(static_cast<char>(i * 5 + 3));
        if (!core) dib.push_back('\0');
    }

    DibCase out;
    out.expected.resize(std::size_t{w} * h * 4);
    // Row length rounded up to whole 32-bit words: three 24-bit pixels are 72 bits, which gives 12
    // bytes instead of 9.
    const std::size_t stride = (std::size_t{w} * bits + 31) / 32 * 4;
    // Has to start as zeros, because palette indices are merged into their byte with OR. It also
    // makes the row padding zero.
    std::string rows(stride * h, '\0');
    // Seeded from size and kind alone, so a failing case gives the same pixels on every run.
    // Unsigned arithmetic wraps by definition, here and in the step below.
    std::uint32_t noise = w * 7919u + h * 104729u + static_cast<std::uint32_t>(kind);
    for (std::uint32_t y = 0; y < h; ++y) {
        // Row y of the picture is row y of the data top-down, row h - 1 - y bottom-up.
        char* row = rows.data() + (top_down ? y : h - 1 - y) * stride;
        for (std::uint32_t x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // Red and alpha come from the noise, while green grows along the row and blue down the
            // picture, so swapped channels or rows in the wrong order show up in the comparison.
            unsigned char r = static_cast<unsigned char>(noise >> 24), g = static_cast<unsigned char>(x * 255 / w);
            unsigned char b = static_cast<unsigned char>(y * 255 / h), a = static_cast<unsigned char>(noise >> 16);
            // The expected pixels always go from the top row down; only the place of the stored
            // row depends on the sign of the height.
            unsigned char* want = &out.expected[(std::size_t{y} * w + x) * 4];
            if (palette_bits != 0) {
                const std::uint32_t index = (noise >> 8) % colours;
                // Pixels are packed from the high end of each byte. At 4 bits, pixel 1 starts at
                // bit 4 and is shifted by 8 - 4 - 4 = 0 into the low half; at 1 bit, pixel 0 is
                // shifted by 7 to the top.
                const std::size_t bit = std::size_t{x} * static_cast<std::size_t>(palette_bits);
                row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) |
                                                 (index << (8 - palette_bits - bit % 8)));
                // The noise colour is dropped in favour of the palette entry the index names.
                r = static_cast<unsigned char>(index * 5 + 3);
                g = static_cast<unsigned char>(255 - index * 11);
                b = static_cast<unsigned char>(index * 37);
                a = 255;
            } else if (bits == 16) {
                const bool six = kind == DibKind::bitfields16_565;
                // Cuts the channels down to what 16 bits hold; only 5-6-5 keeps a sixth green bit.
                // Red 200 becomes 25 and comes back as 206, so the expected pixel has to hold the
                // widened value.
                const std::uint32_t r5 = r >> 3, g5 = g >> (six ? 2 : 3), b5 = b >> 3;
                const std::uint32_t v = six ? (r5 << 11) | (g5 << 5) | b5 : (r5 << 10) | (g5 << 5) | b5;
                // Low byte first, as 16-bit pixels are stored.
                row[x * 2] = static_cast<char>(v & 0xFF);
                row[x * 2 + 1] = static_cast<char>(v >> 8);
                r = static_cast<unsigned char>(expand_bits(r5, 5));
                g = static_cast<unsigned char>(expand_bits(g5, six ? 6 : 5));
                b = static_cast<unsigned char>(expand_bits(b5, 5));
                a = 255;
            } else if (bits == 24) {
                row[x * 3] = static_cast<char>(b);
                row[x * 3 + 1] = static_cast<char>(g);
                row[x * 3 + 2] = static_cast<char>(r);
                a = 255;
            } else {
                char* px = row + x * 4;
                // Red and blue change places for this kind, in line with the masks written for it
                // above; green and the fourth byte stay where they are.
                if (kind == DibKind::bitfields32_rgba) {
                    px[0] = static_cast<char>(r);
                    px[2] = static_cast<char>(b);
                } else {
                    px[0] = static_cast<char>(b);
                    px[2] = static_cast<char>(r);
                }
                px[1] = static_cast<char>(g);
                if (kind == DibKind::rgb32_no_alpha) a = 0;
                px[3] = static_cast<char>(a);
                // For the two bit-field kinds the fourth byte keeps its noise while the expected
                // alpha is 255, so a decoder that took the byte for alpha would be caught. The
                // kind without alpha stores 0 throughout and must come back opaque.
                if (kind == DibKind::rgb32_no_alpha || kind == DibKind::bitfields32 ||
                    kind == DibKind::bitfields32_rgba)
                    a = 255;
            }
            want[0] = r;
            want[1] = g;
            want[2] = b;
            want[3] = a;
        }
    }
    // Header, masks and colour table are already in `dib`, so the rows follow without a gap, where
    // the layout expects them.
    out.dib = dib + rows;
    return out;
}

TEST(DibToPng, EveryShapeDecodesToItsPixels) {
    const DibKind kinds[] = {DibKind::rgb32_alpha,     DibKind::rgb32_no_alpha, DibKind::rgb24,
                             DibKind::rgb16,           DibKind::bitfields16_565, DibKind::bitfields32,
                             DibKind::bitfields32_rgba, DibKind::v5_bitfields32, DibKind::v5_rgb32,
                             DibKind::v4_rgb24,        DibKind::palette8,       DibKind::palette4,
                             DibKind::palette1,        DibKind::core_palette8,  DibKind::core_palette1,
                             DibKind::core_rgb24};
    // Odd widths exercise the padding: 333 one-bit pixels need 42 bytes and get 44. Negative
    // heights give top-down rows, and 1 x 1 is the smallest picture there is.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, -1}, {3, 2}, {5, -3}, {7, 5}, {333, 77}, {64, -65}};
    for (const DibKind kind : kinds) {
        for (const auto& [w, h] : sizes) {
            if (h < 0 && (kind == DibKind::core_palette8 || kind == DibKind::core_palette1 || kind == DibKind::core_rgb24))
                continue;  // a core header has no top-down rows
            const DibCase c = dib_case({w, h, kind});
            const std::string what = "kind " + std::to_string(static_cast<int>(kind)) + ", " + std::to_string(w) +
                                     " x " + std::to_string(h);
            // Stops the test at the first refusal, since there would be nothing to decode.
            ASSERT_TRUE(dib_within_limits(c.dib)) << what;
            const Picture p = decoded(dib_to_png(c.dib));
            EXPECT_EQ(p.width, static_cast<std::uint32_t>(w)) << what;
            EXPECT_EQ(p.height, static_cast<std::uint32_t>(h < 0 ? -h : h)) << what;
            EXPECT_TRUE(p.rgba == c.expected) << what;
            // The common kinds are read straight from the data: the BMP decoder must agree.
            const std::optional<Picture> by_bmp_decoder = dib_to_picture(c.dib, DibDecoder::bmp_decoder);
            ASSERT_TRUE(by_bmp_decoder.has_value()) << what;
            EXPECT_TRUE(by_bmp_decoder->rgba == c.expected) << what;
            // With no decoder named the choice is left to the function. `value` throws on an empty
            // result, which ends the test as a failure.
            EXPECT_TRUE(dib_to_picture(c.dib).value().rgba == c.expected) << what;
        }
    }
}

TEST(DibToPng, WorkingMemoryServesOneDibAfterAnother) {
    // Larger, smaller and other kinds in turn: what one conversion leaves in the memory must never
    // show in the next.
    PictureScratch scratch;
    // The first picture fills 333 x 77 x 4 = 102,564 bytes and the next needs only 60, so
    // leftovers would lie right behind the new pixels. The opaque kind later follows others of the
    // same size, where stale alpha could show.
    const DibShape shapes[] = {{333, 77, DibKind::rgb32_alpha}, {5, -3, DibKind::rgb24},       {333, 77, DibKind::rgb16},
                               {64, -65, DibKind::palette4},   {333, 77, DibKind::rgb32_no_alpha}, {1, 1, DibKind::v5_bitfields32}};
    for (const DibShape& shape : shapes) {
        const DibCase c = dib_case(shape);
        const std::optional<std::string> png = dib_to_png(c.dib, &scratch);
        // The same conversion without shared memory serves as the reference, and the PNG files
        // must match byte for byte, not only in their pixels.
        EXPECT_EQ(png, dib_to_png(c.dib)) << shape.width << " x " << shape.height;
        EXPECT_TRUE(decoded(png).rgba == c.expected) << shape.width << " x " << shape.height;
        // Some memory has to be kept between conversions, or there would be nothing to reuse, but
        // never more than `kept_bytes`, however large the last picture was.
        EXPECT_GT(scratch.bytes(), 0u);
        EXPECT_LE(scratch.bytes(), PictureScratch::kept_bytes);
    }
}

TEST(PngToDib, OnePixelGivesA44ByteDib) {
    // Four different channel values, so that any two of them swapped would change the stored
    // bytes.
    const std::string png = encode_png(picture_of(1, 1, {10, 20, 30, 40})).value();
    const std::optional<std::string> dib = png_to_dib(png);
    ASSERT_TRUE(dib.has_value());
    // A 40-byte header and one four-byte pixel, with no masks or colour table between them.
    ASSERT_EQ(dib->size(), 44u);
    EXPECT_EQ(get32(*dib, 0), 40u);       // biSize
    EXPECT_EQ(get32(*dib, 4), 1u);        // biWidth
    EXPECT_EQ(get32(*dib, 8), 1u);        // biHeight, bottom-up
    EXPECT_EQ(get16(*dib, 12), 1u);       // biPlanes
    EXPECT_EQ(get16(*dib, 14), 32u);      // biBitCount
    EXPECT_EQ(get32(*dib, 16), 0u);       // BI_RGB
    EXPECT_EQ(get32(*dib, 20), 4u);       // biSizeImage
    EXPECT_EQ(get32(*dib, 24), 2835u);
    EXPECT_EQ(get32(*dib, 28), 2835u);
    EXPECT_EQ(get32(*dib, 32), 0u);
    EXPECT_EQ(get32(*dib, 36), 0u);
    EXPECT_EQ(dib->substr(40), std::string("\x1E\x14\x0A\x28", 4));  // blue, green, red, alpha
}

TEST(PngToDib, LastRowFirstAndRoundTrip) {
    Rgba rgba;
    for (int i = 0; i < 7 * 5; ++i) {
        // None of these values exceeds 255 for the 35 pixels, and alpha runs from 1 to 171. As it
        // is never 0, the rule that turns an all-zero alpha opaque can't alter the way back.
        rgba.insert(rgba.end(), {static_cast<unsigned char>(i * 7), static_cast<unsigned char>(255 - i),
                                 static_cast<unsigned char>(i * 3 + 1), static_cast<unsigned char>(1 + i * 5)});
    }
    const Picture original = picture_of(7, 5, rgba);
    const std::optional<std::string> dib = png_to_dib(encode_png(original).value());
    ASSERT_TRUE(dib.has_value());
    ASSERT_EQ(dib->size(), 40u + 7 * 5 * 4);
    EXPECT_EQ(get32(*dib, 20), 7u * 5 * 4);
    // The first stored row is the picture's last one.
    const std::size_t last_row = 4 * 7 * 4;
    // The DIB stores blue, green, red, alpha, so its first byte matches the third of the RGBA
    // pixel; the alpha byte keeps its place.
    EXPECT_EQ(static_cast<unsigned char>((*dib)[40]), rgba[last_row + 2]);
    EXPECT_EQ(static_cast<unsigned char>((*dib)[41]), rgba[last_row + 1]);
    EXPECT_EQ(static_cast<unsigned char>((*dib)[42]), rgba[last_row + 0]);
    EXPECT_EQ(static_cast<unsigned char>((*dib)[43]), rgba[last_row + 3]);
    // Alpha is not premultiplied, so the way back gives the same pixels.
    const Picture back = decoded(dib_to_png(*dib));
    EXPECT_EQ(back.width, 7u);
    EXPECT_EQ(back.height, 5u);
    EXPECT_EQ(back.rgba, rgba);
}

TEST(PngToDib, RefusesUndecodableAndOversizedPictures) {
    EXPECT_EQ(png_to_dib(""), std::nullopt);
    EXPECT_EQ(png_to_dib("not a png at all"), std::nullopt);
    // A PNG header declaring 100000 x 100000 pixels: refused before decoding.
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    // `put32` writes the low byte first, so the value is given reversed to come out as 00 00 00
    // 0D.
    put32(ihdr, 0x0D000000);  // chunk length 13, big-endian
    ihdr += "IHDR";
    // Width and height are 0x000186A0 each, which is 100,000, followed by the bit depth 8 and the
    // colour type 6, RGBA. The length is given because the data is full of zero bytes.
    ihdr += std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0\x08\x06\x00\x00\x00", 13);
    ihdr += std::string("\0\0\0\0", 4);
    png += ihdr + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    EXPECT_EQ(png_to_dib(png), std::nullopt);
}

}  // namespace
}  // namespace tavrin
