// Which characters a font file has, read from its character map: both map formats, collections,
// the faces the rasteriser can't draw, damaged files, and a real font of the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/theme/font_cmap.hpp"
#include "sfnt_builder.hpp"
#include "state/shared/file_bytes.hpp"

namespace tavrin::ui {
namespace {

using testing::make_collection;
using testing::make_font;
using testing::SfntSpec;

std::optional<FaceCoverage> coverage_of(const std::string& bytes, std::uint32_t face = 0) {
    return read_face_coverage(bytes_slice_reader(bytes), face);
}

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

TEST(FontCmap, BothMapFormatsGiveTheMappedRanges) {
    struct Case {
        const char* name;
        SfntSpec spec;
        const char* ranges;
    };
    const Case cases[] = {
        {"format 4", {{{0x20, 0x7E}, {0x104, 0x107}, {0x410, 0x44F}}}, "20-7E 104-107 410-44F"},
        {"format 4 drops the planes above", {{{0x41, 0x5A}, {0x1F600, 0x1F64F}}}, "41-5A"},
        {"format 12", {{{0x41, 0x5A}, {0x3040, 0x309F}, {0x1F600, 0x1F64F}}, true}, "41-5A 3040-309F 1F600-1F64F"},
        {"adjacent ranges merge", {{{0x41, 0x4F}, {0x50, 0x5A}}, true}, "41-5A"},
    };
    for (const Case& c : cases) {
        auto cov = coverage_of(make_font(c.spec));
        ASSERT_TRUE(cov) << c.name;
        EXPECT_EQ(ranges_text(cov->chars), c.ranges) << c.name;
    }
}

TEST(FontCmap, HasFindsInsideAndNotBetweenRanges) {
    auto cov = coverage_of(make_font({{{0x41, 0x5A}, {0x3041, 0x3096}, {0x1F600, 0x1F64F}}, true}));
    ASSERT_TRUE(cov);
    for (char32_t c : {0x41u, 0x5Au, 0x3042u, 0x1F600u, 0x1F64Fu}) EXPECT_TRUE(cov->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {0x40u, 0x5Bu, 0x3040u, 0x3097u, 0x1F5FFu, 0x1F650u, 0u, 0x10FFFFu})
        EXPECT_FALSE(cov->chars.has(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(FontCmap, CollectionFacesAreReadAtTheirOwnOffsets) {
    const std::string ttc = make_collection({{{{0x41, 0x5A}}}, {{{0x3040, 0x30FF}, {0x4E00, 0x9FFF}}, true}});
    EXPECT_EQ(font_face_count(bytes_slice_reader(ttc)), 2u);
    auto first = coverage_of(ttc, 0);
    auto second = coverage_of(ttc, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ranges_text(first->chars), "41-5A");
    EXPECT_EQ(ranges_text(second->chars), "3040-30FF 4E00-9FFF");
    EXPECT_FALSE(coverage_of(ttc, 2));
    EXPECT_FALSE(coverage_of(make_font({{{0x41, 0x5A}}}), 1)) << "a plain font has one face";
}

TEST(FontCmap, FacesTheRasteriserCannotDrawAreRefused) {
    // A refused face must never reach the atlas: ImGui's build fails on it.
    EXPECT_FALSE(coverage_of(make_font({{{0x1F600, 0x1F64F}}, true, false}))) << "bitmap-only colour emoji";
    EXPECT_FALSE(coverage_of(make_font({{{0xF020, 0xF0FF}}, false, true, false, true}))) << "symbol encoding";
    EXPECT_TRUE(coverage_of(make_font({{{0x41, 0x5A}}, false, true, true}))) << "CFF outlines";
    EXPECT_FALSE(coverage_of("not a font at all, just some words")) << "no font";
    EXPECT_EQ(font_face_count(bytes_slice_reader("wOFF....")), 0u);
}

TEST(FontCmap, EveryTruncationOrDamageIsRefusedOrReadWithinBounds) {
    const std::string font = make_font({{{0x41, 0x5A}, {0x3040, 0x30FF}}, false});
    for (std::size_t n = 0; n < font.size(); ++n) {
        // Under the sanitizers a read past the end fails the test; a short file may still cover less.
        auto cov = coverage_of(font.substr(0, n));
        if (cov) {
            EXPECT_FALSE(cov->chars.has(0x3100)) << n;
        }
    }
    for (std::size_t i = 0; i < font.size(); ++i) {
        std::string bad = font;
        bad[i] = static_cast<char>(0xFF);
        (void)coverage_of(bad);
        (void)font_face_count(bytes_slice_reader(bad));
    }
}

TEST(FontCmap, ARealFontOfTheSystem) {
    const std::filesystem::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto bytes = read_file_bytes(path);
    ASSERT_TRUE(bytes) << path << " is missing: run tools/deps.sh";
    // Read through slices of the file, as the fonts folders are searched.
    const SliceReader from_file = [&path](std::uint64_t offset, std::uint32_t length) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string out(length, '\0');
        in.read(out.data(), length);
        if (static_cast<std::uint32_t>(in.gcount()) != length) return std::nullopt;
        return out;
    };
    auto cov = read_face_coverage(from_file, 0);
    ASSERT_TRUE(cov);
    for (char32_t c : {U'A', U'ę', U'Ł', U'ź', U'Ж', U'я', U'€'}) EXPECT_TRUE(cov->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {U'日', U'あ', U'한', char32_t(0x1F389)}) EXPECT_FALSE(cov->chars.has(c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(ranges_text(cov->chars), ranges_text(coverage_of(*bytes)->chars));
}

}  // namespace
}  // namespace tavrin::ui
