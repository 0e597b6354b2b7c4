// The toolkit's failed checks (IM_ASSERT), in the library and in our own files that include it, reach
// the one handler, which passes them to the sink it was given, or ends the process without one.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "gui/host/toolkit_check.hpp"

namespace tavrin::gui {
namespace {

struct Failed {
    std::string expression;
    std::string file;
    int line = 0;
    int count = 0;
};
Failed g_failed;

void record(const char* expression, const char* file, int line) {
    g_failed = Failed{expression, file, line, g_failed.count + 1};
}

class ToolkitCheck : public ::testing::Test {
protected:
    void SetUp() override {
        g_failed = Failed{};
        set_toolkit_check_sink(&record);
    }
    void TearDown() override { set_toolkit_check_sink(nullptr); }
};

TEST_F(ToolkitCheck, ACheckInsideTheLibraryReachesTheSink) {
    // An unknown colour index fails the library's check and goes on with a name.
    EXPECT_STREQ(ImGui::GetStyleColorName(-1), "Unknown");
    EXPECT_EQ(g_failed.count, 1);
    EXPECT_EQ(g_failed.expression, "0");
    EXPECT_NE(g_failed.file.find("imgui.cpp"), std::string::npos) << g_failed.file;
    EXPECT_GT(g_failed.line, 0);
}

TEST_F(ToolkitCheck, ACheckInOurFilesReachesTheSinkWithItsPlace) {
    const int two = 2;
    IM_ASSERT(two + 2 == 4);
    EXPECT_EQ(g_failed.count, 0);
    const int line = __LINE__ + 1;
    IM_ASSERT(two + 2 == 5);
    EXPECT_EQ(g_failed.count, 1);
    EXPECT_EQ(g_failed.expression, "two + 2 == 5");
    EXPECT_EQ(g_failed.file, __FILE__);
    EXPECT_EQ(g_failed.line, line);
}

TEST_F(ToolkitCheck, CharactersAreThirtyTwoBitsWide) {
    // The library and its users agree on the width (the font types' layout depends on it).
    EXPECT_EQ(sizeof(ImWchar), 4u);
    EXPECT_EQ(g_failed.count, 0);
}

#if !defined(_WIN32)
TEST(ToolkitCheckDeathTest, WithoutASinkTheProcessEndsAndSaysWhy) {
    set_toolkit_check_sink(nullptr);
    EXPECT_DEATH(IM_ASSERT(1 + 1 == 3), "Dear ImGui check failed: 1 \\+ 1 == 3");
}
#endif

}  // namespace
}  // namespace tavrin::gui
