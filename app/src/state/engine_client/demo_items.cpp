/*
 * Fills a history with a fixed set of items through the engine's fixture requests, and draws the
 * picture that one of them needs. seed_demo_items sets the order: each successful step that stamps
 * an item is kept apart from the next where their order matters. The picture is computed pixel by
 * pixel, encoded as PNG, saved in the data folder and then copied by its path. Results of the copy
 * and pin requests are dropped, so a failed one doesn't stop the later steps.
 */
#include "state/engine_client/demo_items.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.hpp"
#include "platform/folders/folders.hpp"
#include "state/engine_client/history_list.hpp"

namespace tavrin {

namespace {

// The hill's height above the bottom row for every column, traced along a cubic curve.
std::array<float, kDemoPictureWidth> hill_profile() {
    std::array<float, kDemoPictureWidth> height{};
    // The curve runs from (0, 0) to (640, 90). One step moves x by at most about 0.33, so 2001
    // samples leave no column without a height. At t = 0.5 the point is (312.5, 116.25), which
    // raises column 312 to at least 116.25.
    for (int i = 0; i <= 2000; ++i) {
        const float t = static_cast<float>(i) / 2000.0f;
        const float s = 1.0f - t;
        const float x = 3.0f * s * s * t * 200.0f + 3.0f * s * t * t * 420.0f + t * t * t * 640.0f;
        const float y = 3.0f * s * s * t * 260.0f + 3.0f * s * t * t * 20.0f + t * t * t * 90.0f;
        std::uint32_t column = x > 0.0f ? static_cast<std::uint32_t>(x) : 0u;
        // The last sample has x = 640, one past the last column, so it is folded into column 639.
        column = std::min<std::uint32_t>(column, kDemoPictureWidth - 1);
        height[column] = std::max(height[column], y);
    }
    return height;
}

// Clamps before the cast, as converting an out-of-range float to an integer type is undefined. The
// fraction is cut off, not rounded: 0.67 gives 170.85 and so 170.
unsigned char channel(float value) {
    return static_cast<unsigned char>(std::clamp(value * 255.0f, 0.0f, 255.0f));
}

// The engine stamps copies and pins with the clock's millisecond; equal stamps would leave the
// order to the random ids. Returns once the clock has moved past the millisecond it read on entry.
void next_millisecond() {
    using namespace std::chrono;
    const auto start = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    while (duration_cast<milliseconds>(system_clock::now().time_since_epoch()) <= start)
        std::this_thread::sleep_for(microseconds(200));
}

void copy_demo_text(const EngineClient& client, const DemoItem& item) {
    std::vector<std::string> types;
    // Without an extra type the list stays empty; it must not hold an empty name.
    if (!item.extra_type.empty()) types.emplace_back(item.extra_type);
    (void)fixture_copy_and_poll(client, item.app, types, std::string(item.text), std::nullopt);
    next_millisecond();
}

// Writes demo.png; false when the picture can't be encoded or saved.
bool save_demo_picture(const std::filesystem::path& file) {
    auto png = encode_png(draw_demo_picture());
    if (!png) return false;
    return write_whole_file(file, *png, FlushMode::no_flush).ok();
}

}  // namespace

Picture draw_demo_picture() {
    const auto height = hill_profile();
    Picture picture;
    picture.width = kDemoPictureWidth;
    picture.height = kDemoPictureHeight;
    picture.rgba.reserve(std::size_t{kDemoPictureWidth} * kDemoPictureHeight * 4);
    for (int row = 0; row < static_cast<int>(kDemoPictureHeight); ++row) {
        // Rows are stored from the top, but the shapes use heights from the bottom: row 0 is h =
        // 399.
        const int h = static_cast<int>(kDemoPictureHeight) - 1 - row;
        for (int column = 0; column < static_cast<int>(kDemoPictureWidth); ++column) {
            unsigned char px[4];
            const int dy = h - 285;
            const int dx = column - 495;
            // The hill is tested before the sun, so it would cover the sun where the two overlap.
            if (static_cast<float>(h) <= height[static_cast<std::size_t>(column)]) {
                px[0] = 46, px[1] = 89, px[2] = 77;
            } else if (dy * dy + dx * dx <= 1225) {
                px[0] = 250, px[1] = 250, px[2] = 250;
            } else {
                // The sky blends upwards from the bottom row. At h = 200, f is 0.5 and the pixel
                // becomes 170, 169, 174.
                const float f = static_cast<float>(h) / 400.0f;
                px[0] = channel(0.98f - 0.62f * f);
                px[1] = channel(0.78f - 0.22999996f * f);
                px[2] = channel(0.52f + 0.33000004f * f);
            }
            px[3] = 255;
            picture.rgba.insert(picture.rgba.end(), px, px + 4);
        }
    }
    return picture;
}

void pin_item_by_text(const EngineClient& client, std::string_view text) {
    auto list = history_list(client);
    if (!list) return;
    for (const ClipItem& item : list->items) {
        if (item.preview == text) {
            (void)history_pin(client, item.id, true);
            // Stops at the first match, so a second item with the same preview stays unpinned.
            return;
        }
    }
}

void seed_demo_items(const EngineClient& client, const std::filesystem::path& data_dir) {
    copy_demo_text(client, kDemoItems[0]);
    copy_demo_text(client, kDemoItems[1]);
    pin_item_by_text(client, kDemoItems[0].text);
    // Keeps the two pins from sharing a stamp; the copies have already waited inside
    // copy_demo_text.
    next_millisecond();
    pin_item_by_text(client, kDemoItems[1].text);
    copy_demo_text(client, kDemoItems[2]);
    copy_demo_text(client, kDemoItems[3]);
    const auto picture_file = join_path(data_dir, kDemoPictureName);
    // The request carries the file's path, not its pixels, so the picture must be on disk before
    // the copy.
    if (save_demo_picture(picture_file)) {
        (void)fixture_copy_and_poll(client, kDemoItems[4].app, {}, std::nullopt, picture_file);
        next_millisecond();
    }
    copy_demo_text(client, kDemoItems[5]);
    copy_demo_text(client, kDemoItems[6]);
}

}  // namespace tavrin
