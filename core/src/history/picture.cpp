#include "history/picture.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace tavrin {
namespace {

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

std::string stb_reason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? std::string(reason) : std::string("unknown decoder failure");
}

bool has_png_signature(std::string_view bytes) {
    return bytes.size() >= sizeof png_signature && std::memcmp(bytes.data(), png_signature, sizeof png_signature) == 0;
}

void append_bytes(void* context, void* data, int size) {
    if (size > 0) static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<Picture, std::string> decode_png(std::string_view png) {
    if (!has_png_signature(png)) return err(std::string("the data isn't a PNG file"));
    if (png.size() > static_cast<std::size_t>(INT_MAX)) return err(std::string("the PNG file is too large"));
    const auto* bytes = reinterpret_cast<const stbi_uc*>(png.data());
    const int length = static_cast<int>(png.size());

    // The header alone tells the size; a tiny file can declare a huge picture.
    int w = 0, h = 0, comp = 0;
    if (stbi_info_from_memory(bytes, length, &w, &h, &comp) == 0) return err(stb_reason());
    if (w <= 0 || h <= 0) return err(std::string("the picture has no pixels"));
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (pixels > max_picture_pixels) {
        return err(fmt::format("the picture is {} × {} pixels, more than the {} pixels allowed", w, h,
                               max_picture_pixels));
    }

    int dw = 0, dh = 0, dcomp = 0;
    std::unique_ptr<unsigned char, StbFree> data(stbi_load_from_memory(bytes, length, &dw, &dh, &dcomp, 4));
    if (!data) return err(stb_reason());
    if (dw != w || dh != h) return err(std::string("the picture's size changed while it was read"));

    Picture picture;
    picture.width = static_cast<std::uint32_t>(w);
    picture.height = static_cast<std::uint32_t>(h);
    const std::size_t size = static_cast<std::size_t>(pixels * 4);
    picture.rgba.assign(data.get(), data.get() + size);
    return picture;
}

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

Picture make_thumbnail(const Picture& picture) {
    const PictureSize size = thumbnail_size(picture.width, picture.height);
    if (size.width == picture.width && size.height == picture.height) return picture;
    Picture thumb;
    thumb.width = size.width;
    thumb.height = size.height;
    thumb.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    // Alpha-weighted sRGB filtering keeps edges of transparent pictures clean.
    const int ok = stbir_resize_uint8_srgb(picture.rgba.data(), static_cast<int>(picture.width),
                                           static_cast<int>(picture.height), 0, thumb.rgba.data(),
                                           static_cast<int>(size.width), static_cast<int>(size.height), 0, 4, 3, 0);
    if (ok == 0) {
        // Only fails when its scratch memory can't be had; fall back to nearest neighbour.
        for (std::uint32_t y = 0; y < size.height; ++y) {
            const std::uint64_t sy = static_cast<std::uint64_t>(y) * picture.height / size.height;
            for (std::uint32_t x = 0; x < size.width; ++x) {
                const std::uint64_t sx = static_cast<std::uint64_t>(x) * picture.width / size.width;
                std::memcpy(&thumb.rgba[(static_cast<std::size_t>(y) * size.width + x) * 4],
                            &picture.rgba[(sy * picture.width + sx) * 4], 4);
            }
        }
    }
    return thumb;
}

Result<std::string, std::string> encode_png(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0) return err(std::string("the picture has no pixels"));
    if (picture.width > static_cast<std::uint32_t>(INT_MAX / 4) || picture.height > static_cast<std::uint32_t>(INT_MAX))
        return err(std::string("the picture is too large to encode"));
    if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return err(std::string("the picture's pixel data is incomplete"));
    std::string out;
    const int ok = stbi_write_png_to_func(append_bytes, &out, static_cast<int>(picture.width),
                                          static_cast<int>(picture.height), 4, picture.rgba.data(),
                                          static_cast<int>(picture.width * 4));
    if (ok == 0) return err(std::string("the PNG encoder failed"));
    return out;
}

}  // namespace tavrin
