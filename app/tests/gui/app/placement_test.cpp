// Where the main window opens: size per view, pointer or centre, kept inside the work area.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/app/placement.hpp"

namespace tavrin::gui {
namespace {

std::string text(const PixelRect& r) { return fmt::format("{},{} {}x{}", r.left, r.top, r.width(), r.height()); }

TEST(Placement, Table) {
    const PixelRect work{0, 0, 1920, 1040};
    struct Case {
        View view;
        bool at_pointer;
        PixelPoint cursor;
        PixelRect work;
        double scale;
        const char* expected;
    } cases[] = {
        {View::List, true, {500, 400}, work, 1.0, "488,388 460x540"},
        {View::List, true, {500, 400}, {0, 0, 2560, 1400}, 1.5, "482,382 690x810"},  // 18 px up and left at 144 DPI
        {View::Settings, false, {10, 10}, work, 1.0, "690,140 540x760"},
        {View::Update, false, {10, 10}, work, 1.0, "700,320 520x400"},
        {View::Preview, false, {10, 10}, work, 1.0, "624,274 672x492"},
        {View::Hidden, true, {10, 10}, work, 1.0, "0,0 460x540"},          // pushed back to the left/top
        {View::List, true, {1910, 1030}, work, 1.0, "1460,500 460x540"},   // near the bottom right corner
        {View::List, true, {100, 100}, {0, 0, 300, 200}, 1.0, "0,0 360x300"},  // smaller than the least size
        {View::List, true, {-1500, 300}, {-1920, 0, 0, 1080}, 1.0, "-1512,288 460x540"},  // left monitor
        {View::List, true, {500, 400}, {0, 0, 2560, 1400}, 1.25, "485,385 575x675"},
        {View::List, true, {500, 400}, work, 1.5, "482,230 690x810"},  // pushed up from the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(place_view(c.view, c.at_pointer, c.cursor, c.work, c.scale)), c.expected)
            << static_cast<int>(c.view) << " at " << c.cursor.x << "," << c.cursor.y;
    }
}

// A view taller (or wider) than the work area is cut to it, so its page scrolls inside instead of
// running off the screen; the work areas are those of common screens with a 40-pixel taskbar.
TEST(Placement, EveryViewFitsTheWorkArea) {
    const PixelRect small{0, 0, 1366, 728};     // 1366 x 768 at 100 %
    const PixelRect full_hd{0, 0, 1920, 1040};  // 1920 x 1080 at 150 %
    const PixelRect laptop{0, 0, 1280, 680};    // 1280 x 720 at 100 %
    struct Case {
        View view;
        PixelRect work;
        double scale;
        const char* expected;
    } cases[] = {
        {View::Settings, small, 1.0, "413,0 540x728"},
        {View::Settings, full_hd, 1.5, "555,0 810x1040"},
        {View::Settings, small, 1.5, "278,0 810x728"},
        {View::Settings, {0, 0, 1920, 1040}, 1.0, "690,140 540x760"},  // room enough: as before
        {View::List, small, 1.5, "338,0 690x728"},
        {View::List, laptop, 1.25, "352,2 575x675"},                  // fits: as before
        {View::Update, small, 2.0, "163,0 1040x728"},
        {View::Preview, laptop, 1.5, "136,0 1008x680"},
        {View::Settings, {0, 0, 1366, 728}, 2.0, "143,0 1080x728"},   // 200 %: 364 points, still above the least
        {View::Settings, {0, 0, 800, 400}, 1.5, "0,0 800x480"},       // least 320 points tall: 480 pixels
        {View::Settings, {100, 50, 600, 450}, 1.0, "100,50 500x400"},  // narrower than 540: cut
        {View::Settings, {100, 50, 500, 450}, 1.0, "100,50 480x400"},  // but not below 480
        {View::Settings, {-1366, 40, 0, 768}, 1.0, "-953,40 540x728"}, // a second monitor, taskbar on top
    };
    for (const Case& c : cases) {
        const PixelRect r = place_view(c.view, false, {10, 10}, c.work, c.scale);
        EXPECT_EQ(text(r), c.expected) << static_cast<int>(c.view) << " at " << c.scale;
        const SizePt least = view_min_size(c.view);
        EXPECT_GE(r.bottom - r.top, static_cast<int>(least.height * c.scale)) << static_cast<int>(c.view);
    }
    // At the pointer near the bottom the fitted list is pushed up to the work area's top.
    EXPECT_EQ(text(place_view(View::List, true, {700, 700}, small, 1.5)), "676,0 690x728");
}

TEST(Placement, WindowStepFollowsTheViewAndEveryNewRequest) {
    struct Case {
        View shown;
        std::uint64_t shown_requests;
        View view;
        std::uint64_t requests;
        WindowStep expected;
    } cases[] = {
        {View::Hidden, 0, View::Hidden, 0, WindowStep::None},
        {View::Settings, 4, View::Settings, 4, WindowStep::None},    // nothing new
        {View::Hidden, 0, View::Settings, 1, WindowStep::Show},      // first request
        {View::Settings, 1, View::Settings, 2, WindowStep::Show},    // asked again while shown: forward again
        {View::Update, 7, View::Update, 9, WindowStep::Show},
        {View::List, 3, View::List, 4, WindowStep::Show},            // a second copy asks for the list
        {View::Settings, 2, View::Update, 3, WindowStep::Show},      // Check Now
        {View::Settings, 2, View::Hidden, 3, WindowStep::Hide},
        {View::Hidden, 3, View::Hidden, 4, WindowStep::Hide},        // hidden twice: hiding again is harmless
        {View::List, 5, View::Settings, 5, WindowStep::Show},        // view set, its count not read yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_step(c.shown, c.shown_requests, c.view, c.requests), c.expected)
            << static_cast<int>(c.shown) << "/" << c.shown_requests << " -> " << static_cast<int>(c.view) << "/"
            << c.requests;
    }
}

TEST(Placement, OnlyTheListOpensAtThePointer) {
    EXPECT_TRUE(opens_at_pointer(View::List, true));
    EXPECT_FALSE(opens_at_pointer(View::List, false));
    EXPECT_FALSE(opens_at_pointer(View::Settings, true));
    EXPECT_FALSE(opens_at_pointer(View::Preview, true));
}

}  // namespace
}  // namespace tavrin::gui
