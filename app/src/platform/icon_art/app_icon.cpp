/*
 * Turns a requested size into pixels: picks an embedded PNG, decodes it and resamples it only when
 * its dimensions differ from the request.
 */
#include "platform/icon_art/app_icon.hpp"

#include <fmt/format.h>

#include "platform/icon_art/app_icon_pictures.hpp"
#include "platform/icon_art/lanczos.hpp"

namespace tavrin {

std::size_t app_icon_picture_for(std::uint32_t size) {
    const auto pictures = app_icon_pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The ascending order makes the first match the smallest sufficient picture: with sizes
        // 16, 32 and 48, a request for 20 would stop at index 1.
        if (pictures[i].size >= size) return i;
    }
    return pictures.size() - 1;  // the largest, enlarged
}

Result<Picture, std::string> decode_app_icon_picture(std::size_t index) {
    const auto pictures = app_icon_pictures();
    if (index >= pictures.size()) return err(std::string("app icon PNG: no such picture"));
    const AppIconPicture& pic = pictures[index];
    Result<Picture, std::string> decoded = decode_any_picture(
        std::string_view(reinterpret_cast<const char*>(pic.png.data()), pic.png.size()));
    if (!decoded) return err(fmt::format("app icon PNG: {}", decoded.error()));
    return decoded;
}

std::vector<std::uint8_t> app_icon_rgba(std::uint32_t size) {
    if (size == 0) return {};
    Result<Picture, std::string> decoded = decode_app_icon_picture(app_icon_picture_for(size));
    if (!decoded) {
        // The pictures are part of the build and tested to decode; a transparent icon is still
        // better than taking the tray down.
        return std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0);
    }
    Picture& pic = decoded.value();
    // Compares the decoded dimensions, not the table's `size`, so the returned buffer fits the
    // request even if the two disagree. Moving the pixels out is fine because `decoded` is local
    // and not used again.
    if (pic.width == size && pic.height == size) return std::move(pic.rgba);
    return scale_rgba_lanczos3(pic.rgba, pic.width, pic.height, size, size);
}

}  // namespace tavrin
