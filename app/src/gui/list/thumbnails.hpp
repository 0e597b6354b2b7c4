// The pictures of the history rows: the size a row draws its picture at, that picture made from the
// item's thumbnail file, and the cache of the rows' textures. A texture is as large as its row draws
// it at the window's scale; only the rows a frame drew keep theirs, and a frame makes only a few, so
// neither the memory nor a frame's time grows with the history. GUI thread only.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include <imgui.h>

#include "base/picture.hpp"
#include "base/result.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin::gui {

// The side of a row's picture square, in points.
inline constexpr float kRowPictureSide = 36.0f;

// The history's thumbnails are at most 480 pixels a side, a few hundred KB: a row's file or picture
// beyond these is none of them, and is shown as a picture that can't be read.
inline constexpr std::uintmax_t kRowPictureFileBytes = std::uintmax_t{8} << 20;
inline constexpr std::uint64_t kRowPicturePixels = std::uint64_t{1024} * 1024;

// What one frame may spend making row pictures: at least one, then more while both bounds hold.
// The other rows show an empty square until a later frame makes theirs.
inline constexpr std::size_t kRowPicturesPerFrame = 4;
inline constexpr std::chrono::milliseconds kRowPictureFrameTime{8};

// What a row shows in its picture square.
struct RowPicture {
    ImTextureID texture = nullptr;  // the picture
    bool failed = false;            // it can't be shown: the broken-picture glyph
    // Neither: not made yet, a later frame makes it.
};

// The picture of a row: the largest rectangle of the picture's aspect ratio (square when its
// height is 0) within the 36-point square, in whole pixels at `scale` (at least 1 x 1).
PictureSize row_picture_pixels(std::uint32_t width, std::uint32_t height, float scale);

// The row's picture file (the item's thumbnail, else its picture) decoded and shrunk to `pixels`;
// a picture no larger than that in either side is kept at its own size (the texture then
// magnifies it). The error says why there is none.
Result<Picture, std::string> load_row_picture(const ClipItem& item, PictureSize pixels);

// The rows' textures by item id. `Texture` is a move-only owner with `explicit operator bool` and
// `imgui_id()` (the host's GL texture; the tests' counted stand-in).
template <class Texture>
struct ThumbnailCache {
    struct Entry {
        Texture texture;
        PictureSize pixels;        // the size the texture was made at
        bool failed = false;       // kept while the item is listed: it costs one attempt
        std::uint64_t drawn = 0;   // the last frame that drew the row
    };
    std::map<std::string, Entry, std::less<>> entries;
    std::uint64_t frame = 0;
    std::size_t made = 0;                        // made in this frame
    std::chrono::steady_clock::duration spent{};  // on making them
};

// A frame begins: its budget for making pictures is whole again.
template <class Texture>
void begin_thumbnail_frame(ThumbnailCache<Texture>& cache) {
    ++cache.frame;
    cache.made = 0;
    cache.spent = {};
}

// The picture of the item's row drawn at `pixels`. A texture of another size (the scale changed)
// is made again; `make(item, pixels)` makes one, an empty texture meaning that it can't be made.
// Past the frame's budget the row gets the texture it had, else nothing yet.
template <class Texture, class Make>
RowPicture row_picture(ThumbnailCache<Texture>& cache, const ClipItem& item, PictureSize pixels, Make&& make) {
    auto found = cache.entries.find(item.id);
    if (found == cache.entries.end()) found = cache.entries.emplace(item.id, typename ThumbnailCache<Texture>::Entry{}).first;
    auto& entry = found->second;
    entry.drawn = cache.frame;
    if (entry.failed) return RowPicture{nullptr, true};
    const bool fits = entry.texture && entry.pixels == pixels;
    const bool budget = cache.made == 0 || (cache.made < kRowPicturesPerFrame && cache.spent < kRowPictureFrameTime);
    if (!fits && budget) {
        const auto start = std::chrono::steady_clock::now();
        entry.texture = make(item, pixels);
        cache.spent += std::chrono::steady_clock::now() - start;
        ++cache.made;
        entry.pixels = pixels;
        entry.failed = !entry.texture;
        if (entry.failed) return RowPicture{nullptr, true};
    }
    return RowPicture{entry.texture ? entry.texture.imgui_id() : nullptr, false};
}

// A frame ends: the rows it didn't draw give their textures back (their failure marks stay).
template <class Texture>
void end_thumbnail_frame(ThumbnailCache<Texture>& cache) {
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        it = it->second.drawn == cache.frame || it->second.failed ? std::next(it) : cache.entries.erase(it);
    }
}

// The list is out of sight: every texture is given back (the failure marks stay).
template <class Texture>
void release_thumbnails(ThumbnailCache<Texture>& cache) {
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        it = it->second.failed ? std::next(it) : cache.entries.erase(it);
    }
}

// The list changed: the entries of items that left the history go, and so do the failure marks, since
// a copied picture's files are written after it is listed (later still while the disk is full).
template <class Texture>
void forget_gone_thumbnails(ThumbnailCache<Texture>& cache, std::span<const ClipItem> items) {
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        const bool listed = std::any_of(items.begin(), items.end(), [&](const ClipItem& i) { return i.id == it->first; });
        it = listed && !it->second.failed ? std::next(it) : cache.entries.erase(it);
    }
}

// The textures the cache holds.
template <class Texture>
std::size_t live_thumbnails(const ThumbnailCache<Texture>& cache) {
    std::size_t n = 0;
    for (const auto& [id, entry] : cache.entries) n += entry.texture ? 1 : 0;
    return n;
}

}  // namespace tavrin::gui
