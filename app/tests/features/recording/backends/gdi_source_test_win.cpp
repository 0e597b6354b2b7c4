// The test builds' picture source, the GDI grab: the monitor and capture rectangle it opens, the
// pixels it copies, and the areas it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour_window_win.hpp"
#include "features/recording/recorder_source_win.hpp"

namespace tavrin::recording {
namespace {

bool all_pixels(const std::vector<std::uint8_t>& bgra, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        if (bgra[i] != b || bgra[i + 1] != g || bgra[i + 2] != r) return false;
    }
    return true;
}

// An odd-sized area over a window of a known colour: the capture keeps the origin, rounds the
// size down to even numbers, and every grabbed pixel is the window's.
TEST(GdiSource, GrabsTheAreasPixels) {
    const RECT at{200, 160, 329, 257};
    ColourWindow window(at, RGB(10, 200, 30));
    ASSERT_NE(window.hwnd(), nullptr);
    auto opened = open_frame_source({at.left, at.top, at.right, at.bottom});
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->capture, (CaptureRect{200, 160, 128, 96}));
    FrameSource& source = *opened->source;

    std::vector<std::uint8_t> bgra(128 * 4 * 96, 0);
    const AcquireResult first = source.acquire(0, bgra);
    EXPECT_EQ(first.kind, Acquired::New);
    EXPECT_EQ(first.waited.count(), 0) << "the first picture is taken at once";
    // The window shows once the X server has drawn it; the grab then gives its colour everywhere.
    EXPECT_TRUE(pump_until([&] { return source.acquire(0, bgra).kind == Acquired::New && all_pixels(bgra, 30, 200, 10); }));

    // Later pictures come at the next refresh of a 60 Hz desktop, or when a shorter wait ends. Two
    // asks in a row show it, unless the thread was held past a refresh between them (a busy machine):
    // the second then comes at once, as below. Of a few pairs, one is not held.
    bool waited_for_refresh = false;
    for (int pair = 0; pair < 10 && !waited_for_refresh; ++pair) {
        ASSERT_EQ(source.acquire(100, bgra).kind, Acquired::New);
        const AcquireResult later = source.acquire(100, bgra);
        EXPECT_EQ(later.kind, Acquired::New);
        EXPECT_LT(later.waited, std::chrono::milliseconds(90));
        waited_for_refresh = later.waited.count() > 0;
    }
    EXPECT_TRUE(waited_for_refresh) << "every second picture of a pair came at once";
    // And at once when a refresh has passed since the last picture: a late pass loses no slot.
    Sleep(40);
    const AcquireResult late = source.acquire(100, bgra);
    EXPECT_EQ(late.kind, Acquired::New);
    EXPECT_EQ(late.waited.count(), 0);
    const std::atomic<bool> no_stop{false};
    EXPECT_TRUE(source.reopen(no_stop).ok());
}

TEST(GdiSource, AreaClippedToTheMonitorOfItsCentre) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The centre is on the screen: the part beyond its edge is cut off.
    auto opened = open_frame_source({w - 101, h - 61, w + 80, h + 40});
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->capture, (CaptureRect{w - 101, h - 61, 100, 60}));
}

TEST(GdiSource, RefusedAreas) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const PixelRect areas[] = {
        {w + 500, h + 500, w + 700, h + 600},  // off every screen: the first one is taken, and misses it
        {-900, -700, -500, -300},
        {100, 100, 101, 300},                  // 1 pixel wide
        {100, 100, 300, 100},                  // no height
    };
    for (const PixelRect& a : areas) {
        auto opened = open_frame_source(a);
        ASSERT_FALSE(opened.ok()) << a.left << "," << a.top;
        EXPECT_EQ(opened.error(), "The area is too small to record.");
    }
}

}  // namespace
}  // namespace tavrin::recording
