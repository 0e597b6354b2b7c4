#include "gui/preview/preview_snapshot.hpp"

#include <stb/stb_image_resize.h>

namespace tavrin::gui::preview {

Picture scale_picture(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    if (picture.width == width && picture.height == height) return picture;
    Picture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (picture.width == 0 || picture.height == 0 || width == 0 || height == 0) return out;
    stbir_resize_uint8_generic(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 0,
                               out.rgba.data(), static_cast<int>(width), static_cast<int>(height), 0, 4, 3, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

}  // namespace tavrin::gui::preview
