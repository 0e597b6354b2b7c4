// The open-folder button's last check: only a real folder goes to the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/settings/settings_platform.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::ui {
namespace {

namespace fs = std::filesystem;

TEST(OpenFolder, OnlyARealFolder) {
    const testing::ScratchDir scratch("open-folder");
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "Shots");
    std::ofstream(dir / "notes.txt") << "x";
    EXPECT_TRUE(is_plain_folder(dir / "Shots"));
    EXPECT_FALSE(is_plain_folder(dir / "notes.txt"));
    EXPECT_FALSE(is_plain_folder(dir / "missing"));
}

}  // namespace
}  // namespace tavrin::ui
