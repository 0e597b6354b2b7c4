#include "features/capture/thumbnail_click.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(ThumbnailClick, CloseButtonFileAndPreview) {
    const PixelRect close{218, 12, 248, 42};
    struct Case {
        std::int32_t x, y;
        bool path_empty, preview, picture;
        ThumbnailClickAction action;
    };
    using A = ThumbnailClickAction;
    const Case cases[] = {
        {230, 20, false, true, true, A::close},
        {218, 12, false, true, true, A::close},      // the left and top edges belong to the button
        {248, 20, false, true, true, A::preview},    // the right edge does not
        {230, 42, false, true, true, A::preview},    // nor the bottom edge
        {230, 20, true, false, false, A::close},
        {40, 60, true, true, true, A::nothing},      // no file to open
        {40, 60, false, true, true, A::preview},
        {40, 60, false, false, true, A::open_file},  // no Preview to hand it to
        {40, 60, false, true, false, A::open_file},  // the picture was taken by an earlier click
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbnail_click_action(close, c.x, c.y, c.path_empty, c.preview, c.picture), c.action)
            << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace tavrin
