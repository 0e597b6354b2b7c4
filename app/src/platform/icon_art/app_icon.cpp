#include "platform/icon_art/app_icon.hpp"

#include <cstring>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "platform/icon_art/app_icon_pictures.hpp"
#include "platform/icon_art/lanczos.hpp"

namespace tavrin {

std::size_t app_icon_picture_for(std::uint32_t size) {
    const auto pictures = app_icon_pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].size >= size) return i;
    }
    return pictures.size() - 1;  // the largest, enlarged
}

Result<DecodedPicture, std::string> decode_app_icon_picture(std::size_t index) {
    const auto pictures = app_icon_pictures();
    if (index >= pictures.size()) return err(std::string("app icon PNG: no such picture"));
    const AppIconPicture& pic = pictures[index];
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels converts any other layout to 8-bit RGBA.
    stbi_uc* data = stbi_load_from_memory(pic.png.data(), static_cast<int>(pic.png.size()), &w, &h, &channels, 4);
    if (data == nullptr) {
        const char* reason = stbi_failure_reason();
        return err(fmt::format("app icon PNG: {}", reason ? reason : "unknown error"));
    }
    DecodedPicture out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::memcpy(out.rgba.data(), data, out.rgba.size());
    stbi_image_free(data);
    return out;
}

std::vector<std::uint8_t> app_icon_rgba(std::uint32_t size) {
    if (size == 0) return {};
    Result<DecodedPicture, std::string> decoded = decode_app_icon_picture(app_icon_picture_for(size));
    if (!decoded) {
        // The pictures are part of the build and tested to decode; a transparent icon is still
        // better than taking the tray down.
        return std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0);
    }
    DecodedPicture& pic = decoded.value();
    if (pic.width == size && pic.height == size) return std::move(pic.rgba);
    return scale_rgba_lanczos3(pic.rgba, pic.width, pic.height, size, size);
}

}  // namespace tavrin
