// In the program a failed toolkit check is written to app.log once for each place, and nothing stops.
#include <gtest/gtest.h>

#include <string>

#include "gui/app/gui.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"

namespace tavrin::gui {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(ToolkitCheckLog, OneLineForEachPlaceThatFails) {
    testing::ScratchAppFolders folders("toolkit-check");
    log_toolkit_check("g.WithinFrameScope", "C:\\deps\\imgui\\src\\imgui.cpp", 6000);
    log_toolkit_check("g.WithinFrameScope", "C:\\deps\\imgui\\src\\imgui.cpp", 6000);  // every frame
    log_toolkit_check("window != NULL", "/deps/imgui/src/imgui_widgets.cpp", 42);
    const std::string log = testing::read_file(folders.cache() / "Logs" / "app.log");
    EXPECT_EQ(count_of(log, "toolkit check failed: g.WithinFrameScope (imgui.cpp:6000)"), 1u) << log;
    EXPECT_EQ(count_of(log, "toolkit check failed: window != NULL (imgui_widgets.cpp:42)"), 1u) << log;
    EXPECT_EQ(count_of(log, "toolkit check failed"), 2u) << log;
}

}  // namespace
}  // namespace tavrin::gui
