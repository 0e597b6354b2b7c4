// Pictures and items for the history tests, over the core tests' scratch folders and file helpers.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../base/scratch_files.hpp"
#include "base/picture.hpp"
#include "history/item.hpp"

namespace tavrin::testing {

// A PNG of the given size with a simple gradient, so every size gives distinct bytes.
inline std::string make_png(std::uint32_t width, std::uint32_t height, unsigned char seed = 0) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<unsigned char>(i * 7 + seed);
    auto png = encode_png(p);
    EXPECT_TRUE(png.ok());
    return png.ok() ? *png : std::string();
}

inline Item text_item(std::string text, std::int64_t copied, bool pinned = false) {
    Item item;
    item.id = content_id(ItemKind::Text, text);
    item.kind = ItemKind::Text;
    item.bytes = text.size();
    item.text = std::move(text);
    item.copied = copied;
    item.first_copied = copied;
    item.pinned = pinned;
    item.pinned_at = pinned ? copied : 0;
    return item;
}

}  // namespace tavrin::testing
