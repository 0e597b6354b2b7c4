#include "base/thumbnail.hpp"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "base/png_fast_decode.hpp"

namespace tavrin {
namespace {

// sRGB bytes to linear light in 16 bits, and back to the nearest sRGB byte.
struct SrgbTables {
    std::array<std::uint16_t, 256> to_linear{};
    std::array<std::uint16_t, 255> midpoints{};  // linear values halfway between neighbouring bytes
    std::array<std::uint8_t, 4096> guess{};       // a byte near the answer, by the top 12 bits

    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            to_linear[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(l * 65535.0));
        }
        for (std::size_t i = 0; i < 255; ++i)
            midpoints[i] = static_cast<std::uint16_t>((to_linear[i] + to_linear[i + 1] + 1) / 2);
        std::size_t byte = 0;
        for (std::size_t g = 0; g < guess.size(); ++g) {
            while (byte < 255 && midpoints[byte] <= (g << 4)) ++byte;
            guess[g] = static_cast<std::uint8_t>(byte);
        }
    }

    std::uint8_t to_srgb(std::uint32_t linear) const {
        std::size_t byte = guess[linear >> 4];
        while (byte < 255 && midpoints[byte] <= linear) ++byte;
        return static_cast<std::uint8_t>(byte);
    }
};

const SrgbTables& srgb_tables() {
    static const SrgbTables tables;
    return tables;
}

// Sums of one block of pixels: colours in linear light weighted by alpha, and alpha.
struct BlockSum {
    std::uint64_t r = 0, g = 0, b = 0, a = 0;
};

// Adds a block of `rows` x `cols` pixels of C bytes each (alpha 255 without a fourth) from `px`;
// K, when not 0, is `cols` known at compile time, and then at most 4: the sums of a block fit in
// 32 bits. Every sum is exact, so the order of the additions doesn't matter.
template <std::uint32_t K, std::uint32_t C>
void add_block(BlockSum& s, const SrgbTables& t, const unsigned char* px, std::size_t stride, std::uint32_t rows,
               std::uint32_t cols) {
    static_assert(K <= 4);
    using Sum = std::conditional_t<K != 0, std::uint32_t, std::uint64_t>;
    const std::uint32_t n = K != 0 ? K : cols;
    Sum r = 0, g = 0, b = 0, a = 0;
    for (std::uint32_t y = 0; y < rows; ++y, px += stride) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const unsigned char* p = px + std::size_t{i} * C;
            if constexpr (C == 4) {
                const std::uint32_t alpha = p[3];
                r += std::uint32_t{t.to_linear[p[0]]} * alpha;
                g += std::uint32_t{t.to_linear[p[1]]} * alpha;
                b += std::uint32_t{t.to_linear[p[2]]} * alpha;
                a += alpha;
            } else {
                r += t.to_linear[p[0]];
                g += t.to_linear[p[1]];
                b += t.to_linear[p[2]];
            }
        }
    }
    if constexpr (C == 4) {
        s.r += r;
        s.g += g;
        s.b += b;
        s.a += a;
    } else {
        // Opaque: every pixel weighs 255.
        s.r += std::uint64_t{r} * 255;
        s.g += std::uint64_t{g} * 255;
        s.b += std::uint64_t{b} * 255;
        s.a += std::uint64_t{rows} * n * 255;
    }
}

// One row of blocks as premultiplied linear-light floats.
template <std::uint32_t K, std::uint32_t C>
void shrink_row(const SrgbTables& t, const unsigned char* top, std::size_t stride, std::uint32_t width,
                std::uint32_t k, std::uint32_t rows, float* dst, std::uint32_t out_width) {
    // The scales of a whole block, worked out once for the row.
    const double block_alpha_scale = 1.0 / (255.0 * rows * k);
    const double block_colour_scale = block_alpha_scale / 65535.0;
    for (std::uint32_t ox = 0; ox < out_width; ++ox, dst += 4) {
        const std::uint32_t cols = std::min(k, width - ox * k);
        const unsigned char* px = top + std::size_t{ox} * k * C;
        BlockSum s;
        if (K != 0 && cols == K)
            add_block<K, C>(s, t, px, stride, rows, cols);
        else
            add_block<0, C>(s, t, px, stride, rows, cols);
        const double alpha_scale = cols == k ? block_alpha_scale : 1.0 / (255.0 * rows * cols);
        const double colour_scale = cols == k ? block_colour_scale : alpha_scale / 65535.0;
        dst[0] = static_cast<float>(static_cast<double>(s.r) * colour_scale);
        dst[1] = static_cast<float>(static_cast<double>(s.g) * colour_scale);
        dst[2] = static_cast<float>(static_cast<double>(s.b) * colour_scale);
        dst[3] = static_cast<float>(static_cast<double>(s.a) * alpha_scale);
    }
}

template <std::uint32_t C>
void shrink_rows(const PixelRows& picture, std::uint32_t k, float* out, std::uint32_t width, std::uint32_t height) {
    const SrgbTables& t = srgb_tables();
    for (std::uint32_t oy = 0; oy < height; ++oy) {
        const std::uint32_t rows = std::min(k, picture.height - oy * k);
        const unsigned char* top = picture.row(oy * k);
        float* dst = out + std::size_t{oy} * width * 4;
        switch (k) {
            case 2: shrink_row<2, C>(t, top, picture.stride, picture.width, k, rows, dst, width); break;
            case 3: shrink_row<3, C>(t, top, picture.stride, picture.width, k, rows, dst, width); break;
            case 4: shrink_row<4, C>(t, top, picture.stride, picture.width, k, rows, dst, width); break;
            default: shrink_row<0, C>(t, top, picture.stride, picture.width, k, rows, dst, width); break;
        }
    }
}

// Averages k x k blocks in linear light, weighted by alpha, into premultiplied floats in `out`
// (width x height of them, rounded up); the blocks at the right and bottom edges average what they have.
void box_shrink(const PixelRows& picture, std::uint32_t k, float* out, std::uint32_t width, std::uint32_t height) {
    if (picture.channels == 4)
        shrink_rows<4>(picture, k, out, width, height);
    else
        shrink_rows<3>(picture, k, out, width, height);
}

// Premultiplied linear-light floats back to sRGB bytes with straight alpha.
void to_srgb_bytes(const float* linear, std::vector<unsigned char>& rgba) {
    const SrgbTables& t = srgb_tables();
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float a = std::clamp(linear[i + 3], 0.0f, 1.0f);
        rgba[i + 3] = static_cast<unsigned char>(a * 255.0f + 0.5f);
        for (std::size_t c = 0; c < 3; ++c) {
            const float v = a > 0.0f ? std::clamp(linear[i + c] / a, 0.0f, 1.0f) : 0.0f;
            rgba[i + c] = t.to_srgb(static_cast<std::uint32_t>(v * 65535.0f + 0.5f));
        }
    }
}

// The factor of the box reduction before the quality resample to `size`: the largest one that
// leaves at least twice that size, 1 for none.
std::uint32_t pre_shrink_for(std::uint32_t width, std::uint32_t height, PictureSize size) {
    if (size.width == 0 || size.height == 0) return 1;
    return std::max<std::uint32_t>(1, std::min(width / size.width, height / size.height) / 2);
}

}  // namespace

PictureSize thumbnail_size(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return {width, height};
    if (std::max(width, height) <= thumbnail_side) return {width, height};
    const double f = std::min(static_cast<double>(thumbnail_side) / width, static_cast<double>(thumbnail_side) / height);
    auto scaled = [f](std::uint32_t side) {
        const double v = std::round(static_cast<double>(side) * f);
        return static_cast<std::uint32_t>(std::max(1.0, v));
    };
    return {scaled(width), scaled(height)};
}

std::uint32_t thumbnail_pre_shrink(std::uint32_t width, std::uint32_t height) {
    return pre_shrink_for(width, height, thumbnail_size(width, height));
}

Picture make_thumbnail(const Picture& picture) {
    PictureScratch scratch;
    return make_thumbnail(rows_of(picture), scratch);
}

Picture make_thumbnail(const PixelRows& picture, PictureScratch& scratch) {
    return shrink_picture(picture, thumbnail_size(picture.width, picture.height), scratch);
}

Picture shrink_picture(const PixelRows& picture, PictureSize size, PictureScratch& scratch) {
    if ((size.width == picture.width && size.height == picture.height) || size.width == 0 || size.height == 0)
        return picture_of(picture);
    Picture thumb;
    thumb.width = size.width;
    thumb.height = size.height;
    thumb.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    const std::uint32_t k = pre_shrink_for(picture.width, picture.height, size);
    int ok = 0;
    if (k > 1) {
        const std::uint32_t w = (picture.width + k - 1) / k;
        const std::uint32_t h = (picture.height + k - 1) / k;
        float* shrunk = scratch.shrunk.take(std::size_t{w} * h * 4);
        float* resampled = scratch.resampled.take(thumb.rgba.size());
        if (shrunk != nullptr && resampled != nullptr) {
            box_shrink(picture, k, shrunk, w, h);
            ok = stbir_resize_float_generic(shrunk, static_cast<int>(w), static_cast<int>(h), 0, resampled,
                                            static_cast<int>(size.width), static_cast<int>(size.height), 0, 4, 3,
                                            STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                            STBIR_COLORSPACE_LINEAR, nullptr);
            if (ok != 0) to_srgb_bytes(resampled, thumb.rgba);
        }
    } else {
        // Alpha-weighted sRGB filtering keeps edges of transparent pictures clean. It reads RGBA rows.
        PixelRows rgba = picture;
        if (picture.channels != 4) {
            unsigned char* wide = scratch.rgba.take(std::size_t{picture.width} * picture.height * 4);
            if (wide != nullptr) {
                copy_as_rgba(picture, wide);
                rgba = PixelRows{picture.width, picture.height, 4, std::size_t{picture.width} * 4, wide};
            }
        }
        if (rgba.channels == 4) {
            ok = stbir_resize_uint8_srgb(rgba.first, static_cast<int>(rgba.width), static_cast<int>(rgba.height),
                                         static_cast<int>(rgba.stride), thumb.rgba.data(),
                                         static_cast<int>(size.width), static_cast<int>(size.height), 0, 4, 3, 0);
        }
    }
    if (ok == 0) {
        // Only fails when scratch memory can't be had; fall back to nearest neighbour.
        for (std::uint32_t y = 0; y < size.height; ++y) {
            const std::uint64_t sy = static_cast<std::uint64_t>(y) * picture.height / size.height;
            const unsigned char* row = picture.row(static_cast<std::uint32_t>(sy));
            for (std::uint32_t x = 0; x < size.width; ++x) {
                const std::uint64_t sx = static_cast<std::uint64_t>(x) * picture.width / size.width;
                unsigned char* out = &thumb.rgba[(static_cast<std::size_t>(y) * size.width + x) * 4];
                const unsigned char* in = row + sx * picture.channels;
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = picture.channels == 4 ? in[3] : 255;
            }
        }
    }
    return thumb;
}

}  // namespace tavrin
