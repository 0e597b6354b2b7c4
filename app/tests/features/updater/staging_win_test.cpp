// Removing a version folder on Windows never reaches through a link inside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "features/updater/staging.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Removes a version folder that holds a program and a link to a folder elsewhere, and checks that
// the version folder goes while the link's target keeps its file.
TEST(RemoveStagingFolder, NeverFollowsALinkedFolder) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "keep.txt", "mine");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    testing::write_file(folder / "Tavrin Clipboard Manager.exe", "x");
    const fs::path link = folder / "linked folder";
    if (CreateSymbolicLinkW(link.c_str(), outside.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
        GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
    }
    // The link is removed as an entry of the folder, without being entered; otherwise the folder
    // couldn't go, or keep.txt would go with it.
    EXPECT_TRUE(remove_staging_folder(folder));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "mine");
}

}  // namespace
}  // namespace tavrin
