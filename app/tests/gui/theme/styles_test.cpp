#include "gui/theme/styles.hpp"

#include <gtest/gtest.h>

#include "gui/theme/dark_mode.hpp"

namespace tavrin::gui {
namespace {

TEST(DarkMode, OnlyZeroIsDark) {
    EXPECT_TRUE(dark_mode_from_value(0u));
    EXPECT_FALSE(dark_mode_from_value(1u));
    EXPECT_FALSE(dark_mode_from_value(2u));
    EXPECT_FALSE(dark_mode_from_value(std::nullopt));
}

TEST(Styles, PremultipliedColoursBecomeStraightAlpha) {
    EXPECT_EQ(im_col(Rgba{0x1b, 0x1b, 0x1b, 255}), IM_COL32(0x1b, 0x1b, 0x1b, 255));
    EXPECT_EQ(im_col(Rgba{8, 47, 36, 77}), IM_COL32(26, 156, 119, 77));
    EXPECT_EQ(im_col(Rgba{0, 0, 0, 0}), 0u);
}

TEST(Styles, ThemeStylesCarryThePaletteAndSpacing) {
    for (bool dark : {false, true}) {
        const Palette& p = palette_for(dark);
        ImGuiStyle s;
        s.ItemSpacing = ImVec2(99, 99);  // rewritten whole
        apply_theme_style(s, dark);
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_WindowBg]), im_col(p.window_bg));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), im_col(p.text));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_TextSelectedBg]), im_col(selection_fill(p)));
        EXPECT_EQ(s.ItemSpacing.x, 8);
        EXPECT_EQ(s.ItemSpacing.y, 6);
        EXPECT_EQ(s.FrameRounding, 6);
        EXPECT_EQ(s.PopupRounding, 8);
        EXPECT_EQ(s.ScrollbarSize, 8);
    }
}

}  // namespace
}  // namespace tavrin::gui
