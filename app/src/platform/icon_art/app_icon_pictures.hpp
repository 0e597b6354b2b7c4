// The ten embedded pictures of the app icon (PNG files generated into the build, see
// icon_art.cmake), in ascending size order.
#pragma once

#include <cstdint>
#include <span>

namespace tavrin {

struct AppIconPicture {
    std::uint32_t size;  // pixels, square
    std::span<const unsigned char> png;
};

std::span<const AppIconPicture> app_icon_pictures();

}  // namespace tavrin
