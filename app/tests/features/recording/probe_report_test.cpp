#include "features/recording/probe_report.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "features/recording/nv12.hpp"

namespace tavrin::recording {
namespace {

TEST(ProbeReport, OneLineDescription) {
    ProbeReport r;
    r.h264 = true;
    r.width = 320;
    r.height = 200;
    r.frames = 90;
    r.seconds = 3.0;
    r.centre = {0x50, 0x46, 0xC8};
    r.buffer_len = 256000;
    r.stride = 1280;
    EXPECT_EQ(format_probe_report(r),
              "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: none, centre colour #5046C8 (frame buffer 256000 "
              "bytes, stride 1280)");
    r.audio = true;
    r.aac = true;
    EXPECT_NE(format_probe_report(r).find("sound: AAC,"), std::string::npos);
    r.aac = false;
    EXPECT_NE(format_probe_report(r).find("sound: yes,"), std::string::npos);
    ProbeReport empty;
    EXPECT_EQ(format_probe_report(empty),
              "not H.264 0x0, 0 frames, 0.00 s (0.0 fps), sound: none, centre colour #000000 (frame buffer 0 bytes, "
              "stride 0)");
    r.stride = -1280;
    EXPECT_NE(format_probe_report(r).find("stride -1280)"), std::string::npos);
}

TEST(ProbeReport, StepError) {
    EXPECT_EQ(probe_step_error("the file can't be opened", "x (0x80070002)"), "the file can't be opened: x (0x80070002)");
}

// A 2 × 2 RGB32 buffer with distinct pixels: row 0 red, green; row 1 blue, white.
std::vector<std::uint8_t> two_by_two() {
    return {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
}

TEST(ProbeReport, BitmapTopDownAndBottomUp) {
    const auto buf = two_by_two();
    const Picture top = bitmap_to_rgba(2, 2, 8, buf);
    EXPECT_EQ(top.rgba, (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    const Picture bottom = bitmap_to_rgba(2, 2, -8, buf);
    EXPECT_EQ(bottom.rgba, (std::vector<unsigned char>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST(ProbeReport, ShortBufferGivesMagentaAndBlackCentre) {
    auto buf = two_by_two();
    buf.resize(8);  // only the first row
    const Picture p = bitmap_to_rgba(2, 2, 8, buf);
    EXPECT_EQ(p.rgba[8], 255);
    EXPECT_EQ(p.rgba[9], 0);
    EXPECT_EQ(p.rgba[10], 255);
    EXPECT_EQ(centre_colour(2, 2, 8, buf), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(centre_colour(2, 2, 8, two_by_two()), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_TRUE(bitmap_to_rgba(0, 5, 0, buf).rgba.empty());
}

TEST(ProbeReport, Nv12BackToRgbWithTheWritersRule) {
    struct Case {
        std::uint8_t r, g, b;
    };
    const Case colours[] = {{80, 70, 200}, {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
    for (std::uint32_t height : {200u, 720u}) {
        for (const auto& c : colours) {
            const std::uint32_t w = 4;
            std::vector<std::uint8_t> bgra(std::size_t{w} * height * 4);
            for (std::size_t i = 0; i < bgra.size(); i += 4) {
                bgra[i] = c.b;
                bgra[i + 1] = c.g;
                bgra[i + 2] = c.r;
            }
            std::vector<std::uint8_t> nv12(nv12_size(w, height));
            bgra_to_nv12(bgra.data(), w * 4, 1, w, height, nv12.data());
            const auto back = nv12_to_rgb32(w, height, nv12);
            const auto centre = centre_colour(w, height, static_cast<std::int32_t>(w * 4), back);
            EXPECT_LE(std::abs(centre[0] - c.r), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " @" << height;
            EXPECT_LE(std::abs(centre[1] - c.g), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " @" << height;
            EXPECT_LE(std::abs(centre[2] - c.b), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " @" << height;
        }
    }
}

}  // namespace
}  // namespace tavrin::recording
