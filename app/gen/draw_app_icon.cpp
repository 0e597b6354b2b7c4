// Draws the program's icon artwork at the ten sizes the app embeds and writes them as PNG files
// (8-bit RGBA with sRGB, gAMA and pHYs chunks), plus a Windows .ico holding the same pictures.
// A developer tool, run by hand when the artwork changes; its outputs are checked in:
//
//   g++ -std=c++20 -O2 -I/usr/include app/gen/draw_app_icon.cpp -o /tmp/draw_app_icon
//   /tmp/draw_app_icon app/src/icon_art/png app/res/app.ico
//
// The artwork: a near-black rounded square bearing a white outlined clipboard (clip on top, grey
// text lines) and, over its lower right, two stacked mint-green cards with round corners.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

constexpr std::array<int, 10> kSizes = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

struct Rgb {
    float r, g, b;
};

constexpr Rgb kBackground{30, 31, 35};
constexpr Rgb kWhite{246, 246, 248};
constexpr Rgb kLineGrey{142, 146, 156};
constexpr Rgb kMintBack{56, 168, 130};
constexpr Rgb kMintFront{110, 226, 180};

// Premultiplied RGBA in 0..1.
struct Canvas {
    int size;
    std::vector<float> px;

    explicit Canvas(int s) : size(s), px(static_cast<std::size_t>(s) * s * 4, 0.0f), snap(s <= 48) {}

    bool snap;  // small sizes put edges on whole pixels, so 1-pixel strokes stay crisp

    // A position in units of the size, in pixels.
    float at(float u) const { return snap ? std::round(u * size) : u * size; }
    float width(float w_px, float min_px) const { return std::max(snap ? std::round(w_px) : w_px, min_px); }

    void blend(int x, int y, Rgb c, float coverage) {
        if (coverage <= 0.0f) return;
        float* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
        const float a = std::min(coverage, 1.0f);
        p[0] = c.r / 255.0f * a + p[0] * (1 - a);
        p[1] = c.g / 255.0f * a + p[1] * (1 - a);
        p[2] = c.b / 255.0f * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

// Signed distance (pixels) from a rounded rectangle given in pixels.
float rounded_rect_distance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const float qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Coverage of a pixel by a shape with signed distance d at its centre, averaged over a 4×4 grid
// of sub-samples so thin strokes keep their weight at 16 pixels.
template <class Distance>
void fill(Canvas& c, Rgb colour, Distance distance) {
    constexpr int kSub = 4;
    for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
            float sum = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float px = x + (sx + 0.5f) / kSub;
                    const float py = y + (sy + 0.5f) / kSub;
                    sum += std::clamp(0.5f - distance(px, py) * kSub, 0.0f, 1.0f);
                }
            }
            c.blend(x, y, colour, sum / (kSub * kSub));
        }
    }
}

struct Box {
    float x0, y0, x1, y1, r;  // in units of the icon's size
};

void fill_box(Canvas& c, Rgb colour, Box b, float grow_px = 0) {
    const float s = static_cast<float>(c.size);
    const float x0 = c.at(b.x0) - grow_px, y0 = c.at(b.y0) - grow_px;
    const float x1 = c.at(b.x1) + grow_px, y1 = c.at(b.y1) + grow_px;
    fill(c, colour, [&](float px, float py) { return rounded_rect_distance(px, py, x0, y0, x1, y1, b.r * s + grow_px); });
}

// An outline whose outer edge is the box's edge.
void stroke_box(Canvas& c, Rgb colour, Box b, float width_px) {
    const float s = static_cast<float>(c.size);
    const float h = width_px / 2;
    fill(c, colour, [&](float px, float py) {
        const float d = rounded_rect_distance(px, py, c.at(b.x0) + h, c.at(b.y0) + h, c.at(b.x1) - h, c.at(b.y1) - h,
                                              std::max(b.r * s - h, 0.0f));
        return std::abs(d) - h;
    });
}

// A horizontal bar with round ends, centred on y.
void bar(Canvas& c, Rgb colour, float x0, float x1, float y, float thickness_px) {
    const float s = static_cast<float>(c.size);
    const float h = thickness_px / 2;
    const float top = c.at(y - h / s);
    fill(c, colour, [&](float px, float py) {
        return rounded_rect_distance(px, py, c.at(x0), top, c.at(x1), top + thickness_px, h);
    });
}

Canvas draw(int size) {
    Canvas c(size);
    const float s = static_cast<float>(size);
    const float stroke = c.width(0.058f * s, 1.0f);
    const float line = c.width(0.05f * s, 1.0f);
    const float gap = c.width(0.04f * s, 1.0f);

    fill_box(c, kBackground, {0.0f, 0.0f, 1.0f, 1.0f, 0.22f});
    stroke_box(c, kWhite, {0.17f, 0.19f, 0.67f, 0.86f, 0.08f}, stroke);
    // The clip, with a dark slot once there are pixels enough to show it.
    fill_box(c, kBackground, {0.31f, 0.11f, 0.53f, 0.28f, 0.05f}, gap * 0.6f);
    fill_box(c, kWhite, {0.31f, 0.11f, 0.53f, 0.28f, 0.05f});
    if (size >= 40) fill_box(c, kBackground, {0.385f, 0.155f, 0.455f, 0.195f, 0.02f});
    // Text lines on the board.
    bar(c, kLineGrey, 0.28f, 0.56f, 0.41f, line);
    bar(c, kLineGrey, 0.28f, 0.56f, 0.52f, line);
    bar(c, kLineGrey, 0.28f, 0.40f, 0.63f, line);
    // Two stacked cards over the lower right; each cuts a dark gap into what lies below it.
    const Box back{0.54f, 0.46f, 0.90f, 0.77f, 0.07f};
    const Box front{0.45f, 0.58f, 0.81f, 0.89f, 0.07f};
    fill_box(c, kBackground, back, gap);
    fill_box(c, kMintBack, back);
    fill_box(c, kBackground, front, gap);
    fill_box(c, kMintFront, front);
    return c;
}

std::vector<std::uint8_t> to_rgba8(const Canvas& c) {
    std::vector<std::uint8_t> out(c.px.size());
    for (std::size_t i = 0; i < c.px.size(); i += 4) {
        const float a = c.px[i + 3];
        for (int k = 0; k < 3; ++k) {
            const float v = a > 0 ? c.px[i + k] / a : 0.0f;
            out[i + k] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        out[i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        if (out[i + 3] == 0) out[i] = out[i + 1] = out[i + 2] = 0;
    }
    return out;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_u32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<std::uint8_t>(x >> shift));
}

void append_chunk(std::vector<std::uint8_t>& png, const char type[4], const std::vector<std::uint8_t>& data) {
    put_u32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_u32(png, crc32(&png[start], png.size() - start));
}

// stb writes IHDR, IDAT, IEND; the colour-space and density chunks go right after IHDR.
std::vector<std::uint8_t> add_colour_chunks(const std::vector<std::uint8_t>& in) {
    constexpr std::size_t kSignature = 8, kIhdrChunk = 8 + 13 + 4;
    std::vector<std::uint8_t> out(in.begin(), in.begin() + kSignature + kIhdrChunk);
    append_chunk(out, "sRGB", {0});                 // perceptual
    std::vector<std::uint8_t> gama;
    put_u32(gama, 45455);                           // 1 / 2.2
    append_chunk(out, "gAMA", gama);
    std::vector<std::uint8_t> phys;
    put_u32(phys, 3779);                            // 96 dpi in pixels per metre
    put_u32(phys, 3779);
    phys.push_back(1);
    append_chunk(out, "pHYs", phys);
    out.insert(out.end(), in.begin() + kSignature + kIhdrChunk, in.end());
    return out;
}

void collect(void* ctx, void* data, int n) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
    const auto* b = static_cast<const std::uint8_t*>(data);
    v->insert(v->end(), b, b + n);
}

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, int size) {
    std::vector<std::uint8_t> png;
    stbi_write_png_compression_level = 9;
    stbi_write_png_to_func(collect, &png, size, size, 4, rgba.data(), size * 4);
    return add_colour_chunks(png);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void put_le16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put_le32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put_le16(v, x & 0xFFFF);
    put_le16(v, x >> 16);
}

// An .ico whose entries are the PNG files themselves (read by Windows Vista and later).
std::vector<std::uint8_t> make_ico(const std::vector<std::vector<std::uint8_t>>& pngs) {
    std::vector<std::uint8_t> ico;
    put_le16(ico, 0);
    put_le16(ico, 1);
    put_le16(ico, static_cast<std::uint32_t>(pngs.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const int s = kSizes[i];
        ico.push_back(static_cast<std::uint8_t>(s >= 256 ? 0 : s));
        ico.push_back(static_cast<std::uint8_t>(s >= 256 ? 0 : s));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put_le16(ico, 1);   // planes
        put_le16(ico, 32);  // bits per pixel
        put_le32(ico, static_cast<std::uint32_t>(pngs[i].size()));
        put_le32(ico, offset);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const auto& png : pngs) ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PNG_FOLDER [ICO_FILE]\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> pngs;
    std::size_t total = 0;
    for (int size : kSizes) {
        const std::vector<std::uint8_t> png = encode_png(to_rgba8(draw(size)), size);
        const std::string path = std::string(argv[1]) + "/app-icon-" + std::to_string(size) + ".png";
        if (!write_file(path, png)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        total += png.size();
        std::printf("%s: %zu bytes\n", path.c_str(), png.size());
        pngs.push_back(png);
    }
    std::printf("total: %zu bytes\n", total);
    if (argc > 2 && !write_file(argv[2], make_ico(pngs))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
