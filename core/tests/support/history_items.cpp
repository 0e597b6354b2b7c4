/*
 * Builds pictures and text items from their arguments alone, with ids from the history's own
 * content_id, so equal arguments give equal items.
 */
#include "support/history_items.hpp"

#include <gtest/gtest.h>

#include "base/picture.hpp"

namespace tavrin::testing {

std::string make_png(std::uint32_t width, std::uint32_t height, unsigned char seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // The cast keeps the low eight bits: with seed 0, byte 37 is 259 - 256 = 3.
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<unsigned char>(i * 7 + seed);
    Result<std::string, std::string> png = encode_png(p);
    EXPECT_TRUE(png.ok());
    return png.ok() ? *png : std::string();
}

std::string text_id(std::string_view text) { return content_id(ItemKind::Text, text); }

Item text_item(std::string text, std::int64_t copied, bool pinned) {
    Item item;
    item.id = text_id(text);
    item.kind = ItemKind::Text;
    // The id and the size are taken before the move below, which leaves `text` unspecified.
    item.bytes = text.size();
    item.text = std::move(text);
    item.copied = copied;
    item.first_copied = copied;
    item.pinned = pinned;
    item.pinned_at = pinned ? copied : 0;
    return item;
}

}  // namespace tavrin::testing
