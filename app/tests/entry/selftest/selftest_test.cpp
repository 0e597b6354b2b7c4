// Scratch folders: named after the process, emptied through the given clean-up, made anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/env.hpp"
#include "entry/selftest/selftest.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(MakeTestFolder, EmptiesAnOldFolderOfTheSameNameThroughTheCleanUp) {
    const testing::ScratchDir scratch("testfolder");
    const fs::path& parent = scratch.path();
    int cleanups = 0;
    // Removes the folder itself, not just what is in it, so the second call must make it again
    // before returning.
    auto empty = [&](const fs::path& folder) {
        ++cleanups;
        fs::remove_all(folder);
    };
    // Nothing here makes the SelfTest folder first, so the call has to make it along with the
    // folder inside.
    const fs::path made = make_test_folder_in(parent / "SelfTest", "snapshot", empty);
    EXPECT_EQ(made, parent / "SelfTest" / ("snapshot-" + std::to_string(current_process_id())));
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(cleanups, 0) << "nothing to empty the first time";

    // The second call must clear this file; the temporary stream closes here, before the removal.
    std::ofstream(made / "old.json") << "{}";
    EXPECT_EQ(make_test_folder_in(parent / "SelfTest", "snapshot", empty), made);
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(fs::is_empty(made));
}

}  // namespace
}  // namespace tavrin
