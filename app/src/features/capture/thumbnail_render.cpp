/*
 * Draws the capture thumbnail in software and works out its size, place and fade. render_thumbnail
 * shrinks the picture to the size from thumbnail_picture_size, then blends the layers of each
 * pixel from back to front with over(). How much a shape covers a pixel comes from the distance to
 * its edge, which gives smooth edges with one sample a pixel. The result has straight alpha and
 * must pass through premultiplied_bgra before it goes to a layered window. Nothing is kept between
 * calls.
 */
#include "features/capture/thumbnail_render.hpp"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

struct Vec {
    float x;
    float y;
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// std::hypot guards against overflow at many times the cost; these distances are small.
float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to a box of half-size `half` with corners of radius `r`, centred at the origin.
float rounded_box_distance(Vec p, Vec half, float r) {
    // qx and qy are measured from the box that is left when r is taken off each side. Outside it
    // the distance runs to its nearest point, inside it the larger negative value names the
    // nearest side. With half 100 x 50 and r 8 the centre gives -92 and -42, so 0 - 42 - 8 = -50,
    // the depth below the nearest edge.
    const float qx = std::fabs(p.x) - (half.x - r);
    const float qy = std::fabs(p.y) - (half.y - r);
    const float outside = length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float segment_distance(Vec p, Vec a, Vec b) {
    const Vec ab{b.x - a.x, b.y - a.y};
    const Vec ap{p.x - a.x, p.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // The nearest point of the line, held between the ends by the clamp. A segment of no length
    // would divide by 0, so it counts as the point a.
    const float t = len2 > 0 ? clamp01((ap.x * ab.x + ap.y * ab.y) / len2) : 0.0f;
    return length(ap.x - ab.x * t, ap.y - ab.y * t);
}

// A straight-alpha colour, channels 0 … 1.
struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

// `top` (alpha a) over `below`, both straight alpha.
Colour over(Colour below, float r, float g, float b, float a) {
    Colour out;
    out.a = a + (1 - a) * below.a;
    // A fully transparent result has no colour, and the divisions below would be by 0. Otherwise
    // they bring the sum back to straight alpha: white at 0.5 over black at 0.5 gives alpha 0.75
    // and colour 0.5 / 0.75 = 0.67.
    if (out.a <= 0) return Colour{};
    const float keep = (1 - a) * below.a;
    out.r = (a * r + keep * below.r) / out.a;
    out.g = (a * g + keep * below.g) / out.a;
    out.b = (a * b + keep * below.b) / out.a;
    return out;
}

std::uint8_t unit_to_pixel_byte(float v) { return static_cast<std::uint8_t>(std::clamp(round_to_pixels(v * 255.0f), 0, 255)); }

// The picture resampled by area averaging (stb's box filter).
std::vector<std::uint8_t> resample(const Picture& picture, std::int32_t pw, std::int32_t ph) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pw) * ph * 4, 0);
    const std::size_t expected = static_cast<std::size_t>(picture.width) * picture.height * 4;
    // A picture whose bytes don't match its size is not read. The zeros returned are transparent,
    // and render_thumbnail shows them as white.
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != expected) return out;
    // Strides of 0 mean rows without padding, as the size check ensures. Naming channel 3 as alpha
    // weights the colours by it, so that transparent pixels don't tint their neighbours.
    stbir_resize_uint8_generic(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 0,
                               out.data(), pw, ph, 0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                               STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

}  // namespace

PixelSize thumbnail_picture_size(std::uint32_t width, std::uint32_t height, float s) {
    // A missing side counts as 1.
    const float w = static_cast<float>(width == 0 ? 1 : width);
    const float h = static_cast<float>(height == 0 ? 1 : height);
    // The tighter side decides: 1920 x 1080 at scale 1 gives min(0.125, 0.139), so 240 x 135.
    float t = std::min(240.0f * s / w, 150.0f * s / h);
    // A small picture grows by the scale at most: 100 x 60 at 1.5 becomes 150 x 90.
    t = std::min(t, std::max(s, 1.0f));
    // Each side has its own minimum, so a very long picture loses its proportions: 2000 x 20 at
    // scale 1 becomes 240 x 24, not 240 x 2.
    return {static_cast<std::int32_t>(std::max(static_cast<float>(round_to_pixels(w * t)), 24.0f * s)),
            static_cast<std::int32_t>(std::max(static_cast<float>(round_to_pixels(h * t)), 24.0f * s))};
}

std::int32_t thumbnail_margin(float s) { return round_to_pixels(10.0f * s); }

RenderedThumbnail render_thumbnail(const Picture& picture, bool is_video, float s) {
    const auto [pw, ph] = thumbnail_picture_size(picture.width, picture.height, s);
    const std::vector<std::uint8_t> small = resample(picture, pw, ph);

    const std::int32_t m = thumbnail_margin(s);
    RenderedThumbnail out;
    out.width = pw + 2 * m;
    out.height = ph + 2 * m;
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);

    const Vec c{static_cast<float>(out.width) / 2.0f, static_cast<float>(out.height) / 2.0f};
    const Vec half{static_cast<float>(pw) / 2.0f, static_cast<float>(ph) / 2.0f};
    const float r = 8.0f * s;
    const float mf = static_cast<float>(m);
    const float close_r = 11.0f * s;
    // The button's centre lies 17 px times the scale in from the picture's top and right edges.
    // For a picture 240 wide at scale 1 that is (233, 27), and the hit area, a square larger than
    // the disc, runs from (218, 12) to (248, 42).
    const Vec cc{mf + static_cast<float>(pw) - 6.0f * s - close_r, mf + 6.0f * s + close_r};
    const float hit = close_r + 4.0f * s;
    out.close_rect = {static_cast<std::int32_t>(cc.x - hit), static_cast<std::int32_t>(cc.y - hit),
                      static_cast<std::int32_t>(cc.x + hit), static_cast<std::int32_t>(cc.y + hit)};
    const float arm = 4.5f * s;
    const float outline_half = std::max(s, 1.0f) / 2.0f;

    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::int32_t x = 0; x < out.width; ++x) {
            // Distances are taken from the pixel's centre.
            const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const Vec from_c{p.x - c.x, p.y - c.y};
            const float d = rounded_box_distance(from_c, half, r);
            Colour px;

            // The shadow is the same box moved down. It is full under the box and fades to nothing
            // one margin away; at scale 1, 5 px out, it is 0.28 * 0.5 * 0.5 = 0.07.
            const float ds = rounded_box_distance({from_c.x, from_c.y - 2.0f * s}, half, r);
            const float fall = 1.0f - clamp01(mf > 0 ? ds / mf : 1.0f);
            px = over(px, 0, 0, 0, 0.28f * fall * fall);

            // An edge through the pixel's centre covers half of it; half a pixel further in or out
            // makes it 1 or 0.
            const float coverage = clamp01(0.5f - d);
            if (coverage > 0) {
                // The clamps keep the index inside `small` if rounding puts a covered pixel just
                // past the edge.
                const auto col = std::clamp(static_cast<std::int32_t>(std::floor(p.x - mf)), 0, pw - 1);
                const auto row = std::clamp(static_cast<std::int32_t>(std::floor(p.y - mf)), 0, ph - 1);
                const std::uint8_t* sp = &small[(static_cast<std::size_t>(row) * pw + col) * 4];
                const float sa = sp[3] / 255.0f;
                // See-through parts of the picture are laid on white, so the shadow doesn't show
                // through them.
                const auto on_white = [sa](std::uint8_t v) { return v / 255.0f * sa + (1 - sa); };
                px = over(px, on_white(sp[0]), on_white(sp[1]), on_white(sp[2]), coverage);
                px = over(px, 0, 0, 0, 0.35f * clamp01(outline_half - std::fabs(d) + 0.5f));
            }

            if (is_video) {
                const float dist = length(from_c.x, from_c.y);
                px = over(px, 0, 0, 0, 0.55f * clamp01(22.0f * s - dist + 0.5f));
                const float u = from_c.x + 3.0f * s;
                const float v = from_c.y;
                // Negative inside all three sides of the triangle. At scale 1 the tip is at u = 9
                // and the upright side at u = -4.5, reaching 6.75 up and down; the shift in u
                // moves the sign left, to balance its shape in the disc.
                const float tri = std::max({u - 9.0f * s, -u - 4.5f * s, 0.8f * u + 1.6f * std::fabs(v) - 7.2f * s});
                px = over(px, 1, 1, 1, clamp01(0.5f - tri));
            }

            const float to_close = length(p.x - cc.x, p.y - cc.y);
            px = over(px, 0.1f, 0.1f, 0.1f, 0.78f * clamp01(close_r - to_close + 0.5f));
            const float stroke = std::min(segment_distance(p, {cc.x - arm, cc.y + arm}, {cc.x + arm, cc.y - arm}),
                                          segment_distance(p, {cc.x - arm, cc.y - arm}, {cc.x + arm, cc.y + arm}));
            px = over(px, 1, 1, 1, clamp01(0.8f * s - stroke + 0.5f));

            std::uint8_t* dp = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            dp[0] = unit_to_pixel_byte(px.r);
            dp[1] = unit_to_pixel_byte(px.g);
            dp[2] = unit_to_pixel_byte(px.b);
            dp[3] = unit_to_pixel_byte(px.a);
        }
    }
    return out;
}

std::vector<std::uint8_t> premultiplied_bgra(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        // Red and blue change places. Adding 127 rounds to the nearest: 201 at alpha 128 is 100.9
        // and becomes 101, not 100.
        out[i + 0] = static_cast<std::uint8_t>((rgba[i + 2] * a + 127) / 255);
        out[i + 1] = static_cast<std::uint8_t>((rgba[i + 1] * a + 127) / 255);
        out[i + 2] = static_cast<std::uint8_t>((rgba[i + 0] * a + 127) / 255);
        out[i + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

PixelPoint thumbnail_position(const PixelRect& work_area, std::int32_t width, std::int32_t height, float scale) {
    const std::int32_t inset = round_to_pixels(4.0f * scale);
    // The size includes the transparent margin. A 260 x 155 window at scale 1 in a work area
    // ending at (1920, 1040) goes to (1656, 881), and its picture ends 14 px from the edges.
    return {work_area.right - inset - width, work_area.bottom - inset - height};
}

std::uint8_t thumbnail_fade_alpha(double seconds_past_deadline) {
    if (seconds_past_deadline < 0) return 255;
    // Halfway, at 0.175 s, this gives 127. From 0.35 s on it is 0, which the window's timer takes
    // as the sign to hide.
    const double alpha = 255.0 * (1.0 - seconds_past_deadline / kThumbnailFadeSeconds);
    return static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0));
}

}  // namespace tavrin
