// The open-folder button's last check: a folder goes to the shell, never a file, and a folder that
// can't be opened says why. (A folder behind a link, a reparse point, is opened in e2e_settings_folders.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/settings/settings_platform.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

namespace fs = std::filesystem;

TEST(OpenFolder, AFolderButNeverAFile) {
    const testing::ScratchDir scratch("open-folder");
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "Shots");
    std::ofstream(dir / "notes.txt") << "x";
    EXPECT_TRUE(openable_folder(dir / "Shots").ok());

    const Status<std::string> file = openable_folder(dir / "notes.txt");
    ASSERT_FALSE(file.ok());
    EXPECT_NE(file.error().find("a file, not a folder"), std::string::npos) << file.error();

    const Status<std::string> missing = openable_folder(dir / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("The folder " + scratch.utf8() + "\\missing can\u2019t be opened: "))
        << missing.error();
    EXPECT_EQ(missing.error().find("(os error"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace tavrin::gui
