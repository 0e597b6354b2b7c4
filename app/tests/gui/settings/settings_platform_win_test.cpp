// The open-folder button's last check: only a real folder goes to the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/process.hpp"
#include "gui/settings/settings_platform.hpp"

namespace tavrin::ui {
namespace {

namespace fs = std::filesystem;

TEST(OpenFolder, OnlyARealFolder) {
    const fs::path dir = fs::temp_directory_path() / ("tavrin-open-folder-" + std::to_string(current_process_id()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Shots");
    std::ofstream(dir / "notes.txt") << "x";
    EXPECT_TRUE(is_plain_folder(dir / "Shots"));
    EXPECT_FALSE(is_plain_folder(dir / "notes.txt"));
    EXPECT_FALSE(is_plain_folder(dir / "missing"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tavrin::ui
