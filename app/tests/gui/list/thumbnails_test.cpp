// The rows' pictures: their size at each scale, the picture made from a thumbnail file, and the
// cache drawn through the real list: the textures alive never outnumber the rows in view however
// long the history, rows that leave the view and a hidden list give theirs back, and a frame makes
// only a few.
#include "gui/list/thumbnails.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "base/atomic_file.hpp"
#include "base/text.hpp"
#include "gui/widgets/frame_requests.hpp"
#include "support/crafted_png.hpp"
#include "support/gui_harness.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

TEST(RowPicturePixels, TheRowsRectangleInWholePixelsAtTheScale) {
    struct Case {
        std::uint32_t w, h;
        float scale;
        PictureSize want;
    };
    const Case cases[] = {
        {300, 100, 1, {36, 12}},   {100, 300, 1, {12, 36}},  {640, 0, 1, {36, 36}},   {640, 480, 1, {36, 27}},
        {640, 480, 2, {72, 54}},   {640, 480, 1.5f, {54, 41}}, {100, 300, 2, {24, 72}}, {10000, 1, 1, {36, 1}},
        {1, 10000, 1.25f, {1, 45}}, {640, 480, 0, {36, 27}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row_picture_pixels(c.w, c.h, c.scale), c.want) << c.w << "x" << c.h << " at " << c.scale;
}

// A flat picture of one colour.
Picture flat_picture(std::uint32_t w, std::uint32_t h, unsigned char r, unsigned char g, unsigned char b) {
    Picture p{w, h, std::vector<unsigned char>(std::size_t{w} * h * 4)};
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = 255;
    }
    return p;
}

class RowPictureFile : public ::testing::Test {
protected:
    ClipItem item_with_thumb(const std::string& name, std::string_view bytes) {
        const auto path = dir_.path() / name;
        EXPECT_TRUE(write_whole_file(path, bytes, FlushMode::no_flush).ok());
        ClipItem item;
        item.id = name;
        item.kind = "image";
        item.thumb = path_to_utf8(path);
        return item;
    }
    testing::ScratchDir dir_{"row-picture"};
};

TEST_F(RowPictureFile, AThumbnailIsShrunkToTheRowsPixels) {
    const auto png = encode_png(flat_picture(480, 360, 30, 120, 220));
    ASSERT_TRUE(png.ok());
    const ClipItem item = item_with_thumb("a.thumb.png", *png);
    for (const PictureSize size : {PictureSize{36, 27}, PictureSize{72, 54}}) {
        const auto picture = load_row_picture(item, size);
        ASSERT_TRUE(picture.ok()) << picture.error();
        EXPECT_EQ(picture->width, size.width);
        EXPECT_EQ(picture->height, size.height);
        ASSERT_EQ(picture->rgba.size(), std::size_t{size.width} * size.height * 4);
        // A flat colour stays that colour.
        EXPECT_EQ(std::vector<unsigned char>(picture->rgba.begin(), picture->rgba.begin() + 4),
                  (std::vector<unsigned char>{30, 120, 220, 255}));
    }
}

TEST_F(RowPictureFile, ASmallPictureKeepsItsSize) {
    const auto png = encode_png(flat_picture(20, 10, 1, 2, 3));
    ASSERT_TRUE(png.ok());
    const auto picture = load_row_picture(item_with_thumb("small.thumb.png", *png), PictureSize{36, 18});
    ASSERT_TRUE(picture.ok()) << picture.error();
    EXPECT_EQ(picture->width, 20u);
    EXPECT_EQ(picture->height, 10u);
}

TEST_F(RowPictureFile, WhatNoThumbnailIsIsRefused) {
    const auto png = encode_png(flat_picture(40, 30, 9, 9, 9));
    ASSERT_TRUE(png.ok());
    // A header that declares more pixels than any thumbnail: refused before any pixel is decoded.
    EXPECT_FALSE(load_row_picture(item_with_thumb("huge.thumb.png", testing::png_with_declared_size(*png, 20000, 20000)),
                                  PictureSize{36, 27})
                     .ok());
    // A file larger than any thumbnail is not read.
    EXPECT_FALSE(load_row_picture(item_with_thumb("long.thumb.png", *png + std::string(kRowPictureFileBytes, '\0')),
                                  PictureSize{36, 27})
                     .ok());
    EXPECT_FALSE(load_row_picture(item_with_thumb("junk.thumb.png", "not a picture"), PictureSize{36, 27}).ok());
    ClipItem missing;
    missing.id = "missing";
    missing.kind = "image";
    missing.thumb = path_to_utf8(dir_.path() / "missing.thumb.png");
    EXPECT_FALSE(load_row_picture(missing, PictureSize{36, 27}).ok());
    ClipItem none;
    none.id = "none";
    none.kind = "image";
    EXPECT_FALSE(load_row_picture(none, PictureSize{36, 27}).ok());
    // Without a thumbnail the picture itself is used.
    ClipItem picture_only = item_with_thumb("only.png", *png);
    picture_only.image = std::exchange(picture_only.thumb, std::nullopt);
    EXPECT_TRUE(load_row_picture(picture_only, PictureSize{36, 27}).ok());
}

// A stand-in for the host's texture that counts the live ones.
struct CountedTexture {
    std::size_t* live = nullptr;
    std::uintptr_t serial = 0;
    PictureSize size;

    CountedTexture() = default;
    CountedTexture(std::size_t& counter, std::uintptr_t n, PictureSize s) : live(&counter), serial(n), size(s) { ++*live; }
    CountedTexture(CountedTexture&& o) noexcept : live(std::exchange(o.live, nullptr)), serial(o.serial), size(o.size) {}
    CountedTexture& operator=(CountedTexture&& o) noexcept {
        if (this != &o) {
            if (live != nullptr) --*live;
            live = std::exchange(o.live, nullptr);
            serial = o.serial;
            size = o.size;
        }
        return *this;
    }
    ~CountedTexture() {
        if (live != nullptr) --*live;
    }
    explicit operator bool() const { return live != nullptr; }
    void* imgui_id() const { return reinterpret_cast<void*>(serial); }
};

std::vector<ClipItem> picture_items(int n) {
    std::vector<ClipItem> items;
    for (int i = 0; i < n; ++i) {
        ClipItem c;
        c.id = "pic" + std::to_string(i);
        c.kind = "image";
        c.width = 640;
        c.height = 480;
        c.thumb = "pic" + std::to_string(i) + ".thumb.png";
        items.push_back(std::move(c));
    }
    return items;
}

// The list drawn headless as the App draws it, its rows' pictures from a cache of counted textures.
struct CachedList {
    testing::Gui gui;
    ListState state;
    ListInput input;
    ThumbnailCache<CountedTexture> cache;
    std::size_t live = 0;
    std::uintptr_t serial = 0;
    std::vector<std::pair<std::string, PictureSize>> made;  // in order
    std::set<std::string> failing;                          // items whose picture can't be made
    std::chrono::milliseconds make_time{0};

    CachedList() {
        input.thumbnail = [this](const ClipItem& item, PictureSize pixels) {
            return row_picture(cache, item, pixels, [this](const ClipItem& i, PictureSize size) {
                made.emplace_back(i.id, size);
                if (make_time.count() > 0) std::this_thread::sleep_for(make_time);
                if (failing.count(i.id) != 0) return CountedTexture{};
                return CountedTexture(live, ++serial, size);
            });
        };
    }
    // One frame; whether it asked for another.
    bool frame() {
        (void)take_frame_requests();
        begin_thumbnail_frame(cache);
        gui.frame(state, input);
        end_thumbnail_frame(cache);
        return take_frame_requests().repaint_after_ms == 0;
    }
    // Frames until none is asked for (at most 100).
    void settle() {
        for (int i = 0; i < 100 && frame(); ++i) {
        }
    }
    std::size_t made_count(const std::string& id) const {
        return static_cast<std::size_t>(std::count_if(made.begin(), made.end(), [&](const auto& m) { return m.first == id; }));
    }
};

TEST(ThumbnailCache, LiveTexturesStayWithinTheRowsInViewThroughAThousandPictures) {
    CachedList list;
    list.state.items = picture_items(1000);
    list.settle();
    const std::size_t in_view = list.live;
    EXPECT_GT(in_view, 5u);
    EXPECT_LT(in_view, 16u);
    std::size_t most = 0;
    for (std::size_t row = 0; row < 1000; row += 3) {
        list.state.selected = list.state.items[row].id;
        list.state.scroll_to_selected = true;
        list.frame();
        most = std::max(most, list.live);
        ASSERT_LE(list.live, list.state.rows_built) << "at row " << row;
        EXPECT_EQ(list.live, live_thumbnails(list.cache));
    }
    list.settle();
    EXPECT_LE(most, in_view + 2) << "the textures followed the history, not the view";
    // Every picture was shown on the way, each at the row's size.
    for (const ClipItem& item : list.state.items) ASSERT_GE(list.made_count(item.id), 1u) << item.id;
    for (const auto& [id, size] : list.made) ASSERT_EQ(size, (PictureSize{36, 27})) << id;
    // Rows scrolled out of view gave theirs back: only the last rows' remain.
    for (const auto& [id, entry] : list.cache.entries) {
        EXPECT_GE(std::stoi(id.substr(3)), 980) << id << " is out of view but kept its texture";
    }
    // A frame without the list (another view) and a hidden list keep none.
    begin_thumbnail_frame(list.cache);
    end_thumbnail_frame(list.cache);
    EXPECT_EQ(list.live, 0u);
    list.settle();
    EXPECT_EQ(list.live, in_view);
    release_thumbnails(list.cache);
    EXPECT_EQ(list.live, 0u);
    EXPECT_TRUE(list.cache.entries.empty());
}

TEST(ThumbnailCache, TexturesAreMadeAtTheScaleAndAgainWhenItChanges) {
    CachedList list;
    list.state.items = picture_items(3);
    list.gui.io().DisplayFramebufferScale = ImVec2(2, 2);
    list.settle();
    ASSERT_EQ(list.made.size(), 3u);
    for (const auto& [id, size] : list.made) EXPECT_EQ(size, (PictureSize{72, 54})) << id;
    list.made.clear();
    list.gui.io().DisplayFramebufferScale = ImVec2(1.25f, 1.25f);
    list.settle();
    ASSERT_EQ(list.made.size(), 3u);
    for (const auto& [id, size] : list.made) EXPECT_EQ(size, (PictureSize{45, 34})) << id;
    EXPECT_EQ(list.live, 3u) << "the textures of the old scale were given back";
}

TEST(ThumbnailCache, AFrameMakesOnlyAFewAndAsksForTheNext) {
    CachedList list;
    list.state.items = picture_items(30);
    EXPECT_TRUE(list.frame()) << "rows wait for their pictures: another frame is due";
    EXPECT_EQ(list.made.size(), kRowPicturesPerFrame);
    int frames = 1;
    for (bool more = true; more && frames < 100; ++frames) more = list.frame();
    EXPECT_EQ(frames, static_cast<int>((list.made.size() + kRowPicturesPerFrame - 1) / kRowPicturesPerFrame));
    EXPECT_EQ(list.live, list.made.size());
    EXPECT_FALSE(list.frame()) << "every row has its picture: no frame is asked for";

    // Pictures that take long to make come one a frame.
    CachedList slow;
    slow.state.items = picture_items(30);
    slow.make_time = kRowPictureFrameTime + std::chrono::milliseconds(2);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_TRUE(slow.frame());
        EXPECT_EQ(slow.made.size(), i);
    }
}

TEST(ThumbnailCache, AFailureIsTriedOnceUntilTheListChanges) {
    CachedList list;
    list.state.items = picture_items(60);
    list.failing = {"pic1"};
    list.settle();
    EXPECT_EQ(list.made_count("pic1"), 1u);
    // Out of view and back.
    list.state.selected = "pic59";
    list.state.scroll_to_selected = true;
    list.settle();
    list.state.selected = "pic0";
    list.state.scroll_to_selected = true;
    list.settle();
    release_thumbnails(list.cache);
    list.settle();
    EXPECT_EQ(list.made_count("pic1"), 1u);
    EXPECT_EQ(list.made_count("pic2"), 3u) << "a picture that was made is made again when its row returns";
    // The item leaves the history and comes back: it is tried again.
    const std::vector<ClipItem> all = list.state.items;
    list.state.items.erase(list.state.items.begin() + 1);
    forget_gone_thumbnails(list.cache, list.state.items);
    list.state.items = all;
    list.settle();
    EXPECT_EQ(list.made_count("pic1"), 2u);
    // A later change of the list tries it again, its files written meanwhile.
    list.failing.clear();
    forget_gone_thumbnails(list.cache, list.state.items);
    list.settle();
    EXPECT_EQ(list.made_count("pic1"), 3u);
    forget_gone_thumbnails(list.cache, list.state.items);
    list.settle();
    EXPECT_EQ(list.made_count("pic1"), 3u) << "a picture that was made is kept";
}

}  // namespace
}  // namespace tavrin::gui
