// The clean-up of kept copies never deletes what a file link at a kept copy's name leads to.
#include <gtest/gtest.h>

#include <filesystem>

#include "features/capture/capture_files.hpp"
#include "features/capture/capture_files_platform.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(RemoveOldCaptures, AFileLinkAtAKeptCopysNameIsLeftAndSoIsWhatItLeadsTo) {
    testing::ScratchDir dir("kept");
    const fs::path outside = dir / "outside" / "mine.png";
    testing::write_file(outside, "x");
    fs::create_directories(dir / "Captures");
    // Keeping a real copy first puts its name on the list; without that, the clean-up would pass
    // the link by for not being listed.
    auto kept = keep_capture_file(dir / "Captures", "Screenshot 2026-12-09 090503", "x");
    ASSERT_TRUE(kept) << kept.error();
    fs::remove(*kept);
    // Creating links may be refused on a machine, so the test is skipped then.
    if (!testing::make_symlink(kept->native(), outside.native(), false)) GTEST_SKIP() << "no symbolic links here";
    const std::uint64_t now = file_time_now();
    // Two days, at 864,000,000,000 units of 100 ns each. The target is old and has the copy's
    // content, so following the link would make it look removable.
    ASSERT_TRUE(set_last_write_time(outside, now - 864'000'000'000 * 2));

    EXPECT_TRUE(remove_old_captures(dir / "Captures", now).empty());
    EXPECT_EQ(testing::read_file(outside), "x");
    EXPECT_TRUE(testing::remove_symlink(kept->native()));
}

}  // namespace
}  // namespace tavrin
