/*
 * Makes test data in memory: history items whose counts are taken from their preview text, and
 * opaque RGBA pictures, row by row, 4 bytes a pixel. A check can encode such a picture, and
 * decoded_size reads the dimensions back from encoded bytes. Nothing is shared between calls, so
 * each result belongs to its caller.
 */
#include "entry/selftest/samples.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tavrin {

// ---- Items --------------------------------------------------------------------------------

std::size_t sample_line_count(std::string_view text) {
    if (text.empty()) return 1;
    std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // This keeps the sum below from counting an empty last line: "a\n" has 1 break, which drops to
    // 0 and gives 1 line.
    if (text.back() == '\n') --breaks;
    return breaks + 1;
}

ClipItem make_sample_item(std::string_view id, std::string_view preview, std::int64_t copied, bool pinned,
                          std::int64_t pinned_at, bool image) {
    ClipItem item;
    item.id = std::string(id);
    item.kind = image ? "image" : "text";
    item.preview = std::string(preview);
    item.chars = count_scalars(preview);
    item.lines = sample_line_count(preview);
    item.rich = false;
    item.width = image ? 800 : 0;
    item.height = image ? 600 : 0;
    item.bytes = 0;
    item.pinned = pinned;
    item.pinned_at = pinned ? pinned_at : 0;
    item.copied = copied;
    item.times = 1;
    item.source = "Notepad";
    return item;
}

// ---- Pictures -----------------------------------------------------------------------------

Picture gradient_picture(std::uint32_t width, std::uint32_t height, std::uint32_t dx, std::uint32_t dy,
                         std::uint8_t blue) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.reserve(std::size_t{width} * height * 4);
    // The casts keep the low 8 bits, so a steep gradient wraps: 10 × 30 = 300 is stored as 44.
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
    // Bytes that can't be decoded give no size, so a check can tell them from a picture of another
    // size.
    if (!decoded) return std::nullopt;
    return PictureSize{decoded->width, decoded->height};
}

}  // namespace tavrin
