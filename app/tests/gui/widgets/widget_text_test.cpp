// Text of the widget family: cutting a line to a width.
#include "gui/widgets/widget_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

TEST(Text, FitTextCutsBetweenCharactersWithAnEllipsis) {
    testing::Gui gui;
    ImFont* font = gui.io().Fonts->Fonts[0];
    const std::string text = "Données été — 截图 Überschrift \U0001F4C1 end";
    const float whole = measure_text(font, 14, text).x;
    const float ellipsis = measure_text(font, 14, "\u2026").x;
    EXPECT_EQ(fit_text(font, 14, text, whole), text);
    for (float width = 0; width < whole; width += 0.5f) {
        const std::string cut = fit_text(font, 14, text, width);
        ASSERT_TRUE(cut.ends_with("\u2026")) << width;
        const std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_TRUE(text.starts_with(kept)) << width;
        EXPECT_TRUE(is_valid_utf8(kept)) << width << ": " << kept;
        if (width >= ellipsis) {
            EXPECT_LE(measure_text(font, 14, cut).x, width + 0.01f) << width;
        }
    }
}

}  // namespace
}  // namespace tavrin::gui
