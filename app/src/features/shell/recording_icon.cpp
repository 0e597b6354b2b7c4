/*
 * Draws the recording icon in memory, pixel by pixel, with no graphics library.
 * recording_icon_pixels first fills the square and rounds its corners through alpha, then has
 * paint_glyphs write the time over it in white. The text comes from recording_icon_glyphs, which
 * keeps it to two characters at most.
 */
#include "features/shell/recording_icon.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

constexpr std::uint8_t kSquareRed = 217;
constexpr std::uint8_t kSquareGreen = 58;
constexpr std::uint8_t kSquareBlue = 47;
constexpr float kCornerFraction = 0.22f;

// 3 columns × 5 rows; bit 4 is the left column.
struct Glyph {
    char ch;
    std::uint8_t rows[5];
};
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'m', {0, 6, 7, 5, 5}},
};

const Glyph* find_glyph(char c) {
    for (const Glyph& g : kFont) {
        if (g.ch == c) return &g;
    }
    return nullptr;
}

// Measures from the pixel's centre to the nearest point of the square inset by r: inside that the
// distance is 0 and the pixel opaque. The added 0.5 spreads the edge over about one pixel. At size
// 16, r is 3.52: pixel (0,0) lies 4.27 away and gets 0, pixel (1,0) lies 3.63 away and gets 98.
std::uint8_t corner_alpha(std::uint32_t x, std::uint32_t y, float size, float r) {
    const float cx = static_cast<float>(x) + 0.5f;
    const float cy = static_cast<float>(y) + 0.5f;
    const float dx = cx - std::clamp(cx, r, size - r);
    const float dy = cy - std::clamp(cy, r, size - r);
    const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(coverage * 255.0f);
}

void paint_glyphs(std::vector<std::uint8_t>& px, std::uint32_t size, const std::string& glyphs) {
    const std::int64_t n = static_cast<std::int64_t>(glyphs.size());
    const std::int64_t s = std::max<std::int64_t>(size / 16, 1);
    // Each glyph takes 3 columns and a blank one, except after the last. Two glyphs at size 32: s
    // is 2, width 14, left 9, top 11.
    const std::int64_t width = s * (4 * n - 1);
    const std::int64_t left = std::max<std::int64_t>((static_cast<std::int64_t>(size) - width) / 2, 0);
    const std::int64_t top = std::max<std::int64_t>((static_cast<std::int64_t>(size) - 5 * s) / 2, 0);
    for (std::int64_t u = 0; u < n; ++u) {
        const Glyph* g = find_glyph(glyphs[static_cast<std::size_t>(u)]);
        // A character without a glyph leaves its cell blank; the ones after it keep their places.
        if (g == nullptr) continue;
        for (std::int64_t j = 0; j < 5; ++j) {
            for (std::int64_t c = 0; c < 3; ++c) {
                if ((g->rows[j] & (4 >> c)) == 0) continue;
                const std::int64_t x0 = left + (4 * u + c) * s;
                const std::int64_t y0 = top + j * s;
                // The bounds on y and x cut off text larger than a tiny icon, which would
                // otherwise be written outside the buffer.
                for (std::int64_t y = y0; y < y0 + s && y < size; ++y) {
                    for (std::int64_t x = x0; x < x0 + s && x < size; ++x) {
                        std::uint8_t* p = &px[static_cast<std::size_t>((y * size + x) * 4)];
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
                }
            }
        }
    }
}

}  // namespace

std::string recording_icon_glyphs(std::uint64_t seconds) {
    if (seconds < 100) return std::to_string(seconds);
    // 100 s gives "1m", as whole minutes are rounded down; from 600 s on it stays "9m".
    const std::uint64_t minutes = std::min<std::uint64_t>(seconds / 60, 9);
    return std::to_string(minutes) + "m";
}

std::vector<std::uint8_t> recording_icon_pixels(std::uint32_t size, std::uint64_t seconds) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    const float fsize = static_cast<float>(size);
    const float r = kCornerFraction * fsize;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = kSquareRed;
            p[1] = kSquareGreen;
            p[2] = kSquareBlue;
            p[3] = corner_alpha(x, y, fsize, r);
        }
    }
    paint_glyphs(px, size, recording_icon_glyphs(seconds));
    return px;
}

}  // namespace tavrin
