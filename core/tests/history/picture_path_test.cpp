// A copied picture on its way to the history: the picture file keeps the copied bytes, the decoder
// gives back the pixels the file holds, and the thumbnail is the one this history has always made
// (its pixels are pinned by hashes taken from the implementation before the buffers were reused).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fnv.hpp"
#include "base/picture.hpp"
#include "base/thumbnail.hpp"
#include "history/files.hpp"
#include "history/rules.hpp"
#include "history/store.hpp"
#include "support/crafted_png.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

using testing::png_of;
using testing::ScratchDir;

// Soft gradients, hard-edged boxes and a varying alpha, as in screenshots and cut-outs.
Picture shape_picture(std::uint32_t w, std::uint32_t h, bool alpha, unsigned seed) {
    Picture p{w, h, std::vector<unsigned char>(std::size_t{w} * h * 4)};
    std::uint32_t noise = seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            unsigned char* px = &p.rgba[(std::size_t{y} * w + x) * 4];
            const bool box = (x / 37 + y / 23 + seed) % 4 == 0;
            px[0] = static_cast<unsigned char>(box ? 30 + seed : (x * 255) / (w + 1) + (noise >> 30));
            px[1] = static_cast<unsigned char>(box ? 220 : (y * 255) / (h + 1));
            px[2] = static_cast<unsigned char>(box ? 40 : (x + 2 * y + seed) % 256);
            px[3] = static_cast<unsigned char>(!alpha ? 255 : box ? 255 : (x * 3 + y) % 7 == 0 ? 0 : 64 + (x + y) % 192);
        }
    }
    return p;
}

std::string rgb_rows(const Picture& p) {
    std::string raw;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < p.width; ++x) raw.append(reinterpret_cast<const char*>(&p.rgba[(std::size_t{y} * p.width + x) * 4]), 3);
    }
    return raw;
}

std::uint64_t pixel_hash(const Picture& p) {
    return Fnv1a64{}
        .add(std::string_view(reinterpret_cast<const char*>(p.rgba.data()), p.rgba.size()))
        .add(std::to_string(p.width) + "x" + std::to_string(p.height))
        .hash;
}

// PNG files of every kind a program may copy: RGBA and RGB from our encoder and from a plain
// one with the None filter, and 8-bit grey, which only the full decoder reads.
enum class Kind { rgba, rgb, grey };

struct Shape {
    std::uint32_t width, height;
    Kind kind;
    std::uint32_t pre_shrink;  // the box reduction before the resample, 1 for none
    std::uint64_t thumbnail;  // pixel hash of the thumbnail as made before
};

std::string png_for(const Picture& p, Kind kind) {
    switch (kind) {
        case Kind::rgba: return encode_png(p).value();
        case Kind::rgb: return png_of(p.width, p.height, 8, 2, rgb_rows(p));
        case Kind::grey: {
            std::string raw;
            for (std::uint32_t y = 0; y < p.height; ++y) {
                raw += '\0';
                for (std::uint32_t x = 0; x < p.width; ++x) raw += static_cast<char>(p.rgba[(std::size_t{y} * p.width + x) * 4]);
            }
            return png_of(p.width, p.height, 8, 0, raw);
        }
    }
    return {};
}

// What the decoder must give for a picture written as `kind`.
Picture expected_pixels(const Picture& p, Kind kind) {
    Picture out = p;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        if (kind == Kind::grey) out.rgba[i + 1] = out.rgba[i + 2] = out.rgba[i];
        if (kind != Kind::rgba) out.rgba[i + 3] = 255;
    }
    return out;
}

// Sizes that take every road of the thumbnail: kept as it is, one resample, and a box reduction
// by 2, 3, 4 and 7 before it; odd sides, single rows and columns.
const Shape shapes[] = {
    {1, 1, Kind::rgba, 1, 0x54a397b5c76e616f},
    {3, 2, Kind::rgba, 1, 0xecd81d35c7578ddb},
    {481, 3, Kind::rgb, 1, 0xcfe4d986562485ca},
    {961, 200, Kind::rgba, 1, 0xfa54ece71a7018c7},
    {2000, 1, Kind::rgba, 1, 0x1eda301b9df7e7b8},
    {1, 2000, Kind::rgb, 1, 0x8b11cfd99ae314b4},
    {1921, 1081, Kind::rgba, 2, 0xf078151cd16f0627},
    {1921, 301, Kind::rgb, 2, 0x9b04ec2cfe8b7a2c},
    {2880, 180, Kind::rgba, 3, 0x7279fa67f493b8ca},
    {3840, 400, Kind::rgb, 4, 0xf01fec171803027d},
    {6720, 140, Kind::rgba, 7, 0x516e0036f6dad0b7},
    {1300, 700, Kind::grey, 1, 0xf2ce24ab84fa4994},
};

TEST(PicturePath, StoredPicturesAndThumbnailsOfEveryShape) {
    ScratchDir dir("bilder-ü");
    HistoryStore store = open_history(dir.utf8()).value();
    unsigned seed = 0;
    for (const Shape& s : shapes) {
        const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + " kind " +
                                 std::to_string(static_cast<int>(s.kind));
        ASSERT_EQ(thumbnail_pre_shrink(s.width, s.height), s.pre_shrink) << what;
        const Picture source = shape_picture(s.width, s.height, s.kind == Kind::rgba, ++seed);
        const std::string png = png_for(source, s.kind);

        const Result<Picture, std::string> decoded = decode_png(png);
        ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error();
        EXPECT_TRUE(decoded->rgba == expected_pixels(source, s.kind).rgba) << what;

        ASSERT_TRUE(add_item(store, ClipImage{png}, "Paint", seed).ok()) << what;
        const Item& item = store.items.front();
        EXPECT_EQ(item.width, s.width) << what;
        EXPECT_EQ(item.height, s.height) << what;
        EXPECT_EQ(*read_data_file(image_path(store.data_dir, item.id)).value(), png) << what;
        const Result<Picture, std::string> thumb = decode_png(*read_data_file(thumb_path(store.data_dir, item.id)).value());
        ASSERT_TRUE(thumb.ok()) << what;
        EXPECT_EQ((PictureSize{thumb->width, thumb->height}), thumbnail_size(s.width, s.height)) << what;
        EXPECT_EQ(pixel_hash(*thumb), s.thumbnail) << what << " thumbnail pixels changed: 0x" << std::hex << pixel_hash(*thumb);
        // The same thumbnail straight from the decoded picture.
        EXPECT_EQ(pixel_hash(make_thumbnail(*decoded)), s.thumbnail) << what;
    }
}

TEST(PicturePath, WorkingMemoryIsKeptForUsualPicturesOnly) {
    ScratchDir dir("scratch");
    HistoryStore store = open_history(dir.utf8()).value();
    // A screen-sized picture leaves its buffers for the next one.
    ASSERT_TRUE(add_item(store, ClipImage{png_for(shape_picture(1920, 1080, true, 1), Kind::rgba)}, "Paint", 1).ok());
    EXPECT_GT(store.pictures.bytes(), std::size_t{16} * 1024 * 1024);
    EXPECT_LE(store.pictures.bytes(), PictureScratch::kept_bytes);
    // A larger one, or one that fails to decode after taking its memory, leaves no more than that.
    ASSERT_TRUE(add_item(store, ClipImage{png_for(shape_picture(2600, 1500, false, 2), Kind::rgb)}, "Paint", 2).ok());
    EXPECT_LE(store.pictures.bytes(), PictureScratch::kept_bytes);
    const std::string damaged = testing::png_with_declared_size(png_for(shape_picture(2, 2, true, 3), Kind::rgba), 4000, 2000);
    EXPECT_FALSE(add_item(store, ClipImage{damaged}, "Paint", 3).ok());
    EXPECT_LE(store.pictures.bytes(), PictureScratch::kept_bytes);
    // A copy of the store starts without any.
    const HistoryStore copy = store;
    EXPECT_EQ(copy.pictures.bytes(), 0u);
}

}  // namespace
}  // namespace tavrin
