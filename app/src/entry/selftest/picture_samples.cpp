/*
 * Builds opaque RGBA pictures whose pixels can be worked out by hand, and reads the size of
 * encoded bytes by really decoding them.
 */
#include "entry/selftest/picture_samples.hpp"

namespace tavrin {

Picture gradient_picture(std::uint32_t width, std::uint32_t height, std::uint32_t dx, std::uint32_t dy,
                         std::uint8_t blue) {
    Picture p;
    p.width = width;
    p.height = height;
    // Widening before multiplying keeps the byte count from wrapping at 32 bits.
    p.rgba.reserve(std::size_t{width} * height * 4);
    // The casts keep the low eight bits, so gradients wrap: with dx = 2, column 130 gives 260,
    // stored as 4.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<unsigned char>(dx * x), static_cast<unsigned char>(dy * y), blue,
                                         255});
    return p;
}

Picture plain_picture(std::uint32_t width, std::uint32_t height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue) {
    Picture p;
    p.width = width;
    p.height = height;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) p.rgba.insert(p.rgba.end(), {red, green, blue, 255});
    return p;
}

std::optional<PictureSize> decoded_size(std::string_view bytes) {
    const Result<Picture, std::string> decoded = decode_any_picture(bytes);
    // The decoder's error text is dropped here.
    if (!decoded) return std::nullopt;
    return PictureSize{decoded->width, decoded->height};
}

}  // namespace tavrin
