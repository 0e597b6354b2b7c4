#include "features/shell/recording_icon.hpp"

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "features/shell/shell_texts.hpp"

namespace tavrin {
namespace {

// The glyphs as pictures; '#' is a lit font pixel.
const std::vector<std::string>& glyph_art(char c) {
    static const std::vector<std::pair<char, std::vector<std::string>>> font = {
        {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
        {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", "###", "..#", "###"}},
        {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
        {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", "..#", "..#"}},
        {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
        {'m', {"...", "##.", "###", "#.#", "#.#"}},
    };
    for (const auto& [ch, art] : font) {
        if (ch == c) return art;
    }
    static const std::vector<std::string> none;
    return none;
}

using Pixel = std::pair<std::uint32_t, std::uint32_t>;

// Where the text should be lit, from its glyphs, scale and centred placement.
std::set<Pixel> expected_white(std::uint32_t size, const std::string& text, std::uint32_t scale, std::uint32_t left,
                               std::uint32_t top) {
    std::set<Pixel> out;
    for (std::size_t u = 0; u < text.size(); ++u) {
        const auto& art = glyph_art(text[u]);
        for (std::uint32_t row = 0; row < 5; ++row) {
            for (std::uint32_t col = 0; col < 3; ++col) {
                if (art[row][col] != '#') continue;
                for (std::uint32_t dy = 0; dy < scale; ++dy) {
                    for (std::uint32_t dx = 0; dx < scale; ++dx) {
                        const std::uint32_t x = left + (4 * static_cast<std::uint32_t>(u) + col) * scale + dx;
                        const std::uint32_t y = top + row * scale + dy;
                        if (x < size && y < size) out.insert({x, y});
                    }
                }
            }
        }
    }
    return out;
}

std::set<Pixel> white_pixels(const std::vector<std::uint8_t>& px, std::uint32_t size) {
    std::set<Pixel> out;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint8_t* p = &px[(y * size + x) * 4];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) {
                out.insert({x, y});
            } else {
                EXPECT_TRUE(p[0] == 217 && p[1] == 58 && p[2] == 47) << x << "," << y;
            }
        }
    }
    return out;
}

TEST(RecordingIcon, Glyphs) {
    EXPECT_EQ(recording_icon_glyphs(0), "0");
    EXPECT_EQ(recording_icon_glyphs(9), "9");
    EXPECT_EQ(recording_icon_glyphs(59), "59");
    EXPECT_EQ(recording_icon_glyphs(99), "99");
    EXPECT_EQ(recording_icon_glyphs(100), "1m");
    EXPECT_EQ(recording_icon_glyphs(599), "9m");
    EXPECT_EQ(recording_icon_glyphs(600), "9m");
    EXPECT_EQ(recording_icon_glyphs(3600), "9m");
    EXPECT_EQ(recording_icon_glyphs(UINT64_MAX), "9m");
}

TEST(RecordingIcon, TextPixelsAreCentredAtEveryScale) {
    struct Row {
        std::uint32_t size;
        std::uint64_t seconds;
        std::string text;
        std::uint32_t scale, left, top;
    };
    const Row rows[] = {
        {16, 0, "0", 1, 6, 5},     {16, 9, "9", 1, 6, 5},      {16, 59, "59", 1, 4, 5},
        {20, 99, "99", 1, 6, 7},   {24, 100, "1m", 1, 8, 9},   {32, 59, "59", 2, 9, 11},
        {40, 599, "9m", 2, 13, 15}, {48, 42, "42", 3, 13, 16}, {63, 7, "7", 3, 27, 24},
        {64, 3600, "9m", 4, 18, 22}, {64, 88, "88", 4, 18, 22},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.size) + " px, " + std::to_string(r.seconds) + " s");
        const auto px = recording_icon_pixels(r.size, r.seconds);
        ASSERT_EQ(px.size(), std::size_t{r.size} * r.size * 4);
        EXPECT_EQ(white_pixels(px, r.size), expected_white(r.size, r.text, r.scale, r.left, r.top));
    }
}

TEST(RecordingIcon, RoundedCornersOnly) {
    const auto px = recording_icon_pixels(16, 0);
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return px[(y * 16 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(15, 15), 0);
    EXPECT_EQ(alpha(15, 0), 0);
    EXPECT_EQ(alpha(0, 15), 0);
    EXPECT_EQ(alpha(0, 1), 98);
    EXPECT_EQ(alpha(1, 0), 98);
    EXPECT_EQ(alpha(15, 14), 98);
    EXPECT_EQ(alpha(2, 0), 212);
    EXPECT_EQ(alpha(0, 3), 254);
    EXPECT_EQ(alpha(1, 1), 255);
    EXPECT_EQ(alpha(0, 4), 255);
    EXPECT_EQ(alpha(8, 0), 255);  // along the sides
    EXPECT_EQ(alpha(0, 8), 255);
    EXPECT_EQ(alpha(7, 7), 255);

    const auto big = recording_icon_pixels(64, 0);
    auto big_alpha = [&](std::uint32_t x, std::uint32_t y) { return big[(y * 64 + x) * 4 + 3]; };
    EXPECT_EQ(big_alpha(3, 3), 0);
    EXPECT_EQ(big_alpha(2, 5), 42);
    EXPECT_EQ(big_alpha(4, 4), 255);
}

TEST(RecordingIcon, EmptyForSizeZero) { EXPECT_TRUE(recording_icon_pixels(0, 5).empty()); }

TEST(RecordingTip, MinutesAndTwoDigitSeconds) {
    EXPECT_EQ(recording_tip(0), "Recording 0:00 \u00B7 Click to stop");
    EXPECT_EQ(recording_tip(75), "Recording 1:15 \u00B7 Click to stop");
    EXPECT_EQ(recording_tip(3725), "Recording 62:05 \u00B7 Click to stop");
}

TEST(RecordedSeconds, OwnCountFirstThenClock) {
    using namespace std::chrono;
    const steady_clock::time_point start = steady_clock::time_point(hours(10));
    EXPECT_EQ(recorded_seconds(75'999, start, start), 75u);
    EXPECT_EQ(recorded_seconds(0, start, start + milliseconds(4'500)), 4u);
    EXPECT_EQ(recorded_seconds(0, start, start - seconds(3)), 0u);
    EXPECT_EQ(recorded_seconds(0, start, start), 0u);
}

TEST(TrayIconSize, ClampedTo16To64) {
    EXPECT_EQ(tray_icon_size(0), 16u);
    EXPECT_EQ(tray_icon_size(-3), 16u);
    EXPECT_EQ(tray_icon_size(16), 16u);
    EXPECT_EQ(tray_icon_size(24), 24u);
    EXPECT_EQ(tray_icon_size(64), 64u);
    EXPECT_EQ(tray_icon_size(96), 64u);
}

}  // namespace
}  // namespace tavrin
