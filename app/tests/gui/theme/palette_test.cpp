/*
 * Pins down the colours of the light and dark palettes and of the fills derived from them.
 * Channels are compared exactly, so changing an accent or window background also changes the fills
 * expected here.
 */
#include "gui/theme/palette.hpp"

#include <gtest/gtest.h>

namespace tavrin::gui {
namespace {

TEST(Palette, TablesCarryTheirThemeFlag) {
    EXPECT_FALSE(light_palette().dark);
    EXPECT_TRUE(dark_palette().dark);
    // Addresses are compared, so palette_for must return the shared table itself; an equal copy
    // would fail.
    EXPECT_EQ(&palette_for(false), &light_palette());
    EXPECT_EQ(&palette_for(true), &dark_palette());
}

TEST(Palette, AccentButtonColoursAreSharedByBothThemes) {
    EXPECT_EQ(light_palette().accent_strong, dark_palette().accent_strong);
    EXPECT_EQ(light_palette().on_accent, dark_palette().on_accent);
}

TEST(Palette, OnlyTheShadowIsTranslucent) {
    for (const Palette* p : {&light_palette(), &dark_palette()}) {
        // The fields are listed by hand, so a colour added to Palette goes unchecked until it is
        // listed here.
        const Rgba opaque[] = {p->window_bg, p->header_bg, p->control_bg, p->field_bg, p->border,
                               p->border_strong, p->separator, p->text, p->text_secondary, p->text_hint,
                               p->accent, p->accent_strong, p->on_accent, p->accent_tint, p->hover_bg,
                               p->pressed_bg, p->surface, p->success, p->warning, p->error};
        for (Rgba c : opaque) EXPECT_EQ(c.a, 255);
    }
    EXPECT_EQ(light_palette().shadow, (Rgba{0, 0, 0, 28}));
    EXPECT_EQ(dark_palette().shadow, (Rgba{0, 0, 0, 90}));
}

TEST(Palette, SelectionFillIsTheScaledAccent) {
    // Scaling an opaque alpha by 0.3 gives 76.5, rounded to 77; by 0.45 it gives 114.75, rounded
    // to 115.
    EXPECT_EQ(selection_fill(light_palette()), (Rgba{8, 47, 36, 77}));
    EXPECT_EQ(selection_fill(dark_palette()), (Rgba{23, 85, 66, 115}));
}

TEST(Palette, ScaleRoundsEveryChannelIncludingAlpha) {
    // The selected row's icon square: window_bg at 60 %.
    EXPECT_EQ(scale_rgba(light_palette().window_bg, 0.6), (Rgba{153, 153, 153, 153}));
    EXPECT_EQ(scale_rgba(dark_palette().window_bg, 0.6), (Rgba{23, 23, 23, 153}));
    // Doubling takes 255 to 510, which clamps to 255, while 1 becomes 2.
    EXPECT_EQ(scale_rgba(Rgba{255, 0, 1, 255}, 2.0), (Rgba{255, 0, 2, 255}));
}

TEST(Palette, WeakFillPerTheme) {
    EXPECT_EQ(weak_fill(light_palette()), (Rgba{0xfb, 0xfb, 0xfb, 255}));
    EXPECT_EQ(weak_fill(dark_palette()), (Rgba{0x33, 0x33, 0x33, 255}));
}

}  // namespace
}  // namespace tavrin::gui
