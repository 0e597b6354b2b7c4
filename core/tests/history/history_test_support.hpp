// Scratch data folders and file helpers for the history tests.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/process.hpp"
#include "base/text.hpp"
#include "history/item.hpp"
#include "history/picture.hpp"

namespace tavrin::testing {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed again at the end.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view leaf = "history") {
        static std::atomic<int> counter{0};
        const std::string name = std::string("tavrin-") + std::to_string(current_process_id()) + "-" +
                                 std::to_string(counter++) + "-" + std::string(leaf);
        path_ = fs::temp_directory_path() / path_from_utf8(name);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string utf8() const { return path_to_utf8(path_); }
    fs::path operator/(std::string_view name) const { return path_ / path_from_utf8(name); }

private:
    fs::path path_;
};

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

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
