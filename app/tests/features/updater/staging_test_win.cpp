// Staging on Windows never reaches through a link, in the version folder or in its place.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "features/updater/staging.hpp"
#include "release_test_support.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Stages version 1.0.3, build 202612150000, in `updates`.
Result<StagedProgram, UpdateError> stage_release(const fs::path& updates) {
    Manifest manifest;
    manifest.version = "1.0.3";
    manifest.build = 202612150000;
    // The text agrees with the version and build above, so a refusal in the tests below comes from
    // the link and not from a mismatch.
    return stage_program(updates, manifest, testing::fake_program(),
                         [](const fs::path&) { return std::optional<std::string>("1.0.3 (202612150000)"); });
}

TEST(RemoveStagedProgram, LeavesALinkedFolderAndWhatItLeadsTo) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "keep.txt", "mine");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    testing::write_file(folder / "Tavrin Clipboard Manager.exe", "x");
    // The link lies beside the program, inside a real version folder.
    const fs::path link = folder / "linked folder";
    // The last argument asks for a folder link. Windows may refuse to create links without the
    // privilege or developer mode, and then there is nothing to test.
    if (!testing::make_symlink(link.native(), outside.native(), true))
        GTEST_SKIP() << "no symbolic links here";
    // The program goes, but the folder stays because the link is still in it.
    EXPECT_EQ(remove_staged_program(folder), (StagedRemoval{true, false}));
    EXPECT_TRUE(fs::exists(link));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "mine");
    // Taken away before the scratch folder goes out of scope, so that its tree holds no link by
    // then.
    EXPECT_TRUE(testing::remove_symlink(link.native()));
}

TEST(StageProgram, NeverWritesThroughALinkInTheFoldersPlace) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "keep.txt", "mine");
    fs::create_directories(dir / "Updates");
    // The link takes the exact name staging gives this version and build, so the program would
    // land in "outside" if the link were followed.
    const fs::path link = dir / "Updates" / "1.0.3-202612150000";
    if (!testing::make_symlink(link.native(), outside.native(), true))
        GTEST_SKIP() << "no symbolic links here";
    const auto staged = stage_release(dir / "Updates");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, UpdateErrorKind::Install);
    EXPECT_FALSE(fs::exists(outside / "Tavrin Clipboard Manager.exe"));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "mine");
    EXPECT_TRUE(testing::remove_symlink(link.native()));
}

// A file link at the staged program's name, to a file of the user's: the clean-ups leave both, and
// staging refuses to write the program through it.
TEST(StageProgram, AFileLinkAtTheProgramsNameIsNeitherRemovedNorWrittenThrough) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "notes.txt", "mine");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    // The version folder is real this time, so a check of the folder alone would find nothing
    // wrong; the file itself has to be looked at.
    fs::create_directories(folder);
    const fs::path link = folder / "Tavrin Clipboard Manager.exe";
    // False asks for a file link, as the target is a file.
    if (!testing::make_symlink(link.native(), (outside / "notes.txt").native(), false))
        GTEST_SKIP() << "no symbolic links here";
    // Neither program nor folder goes. Both clean-ups run before staging and must leave the link
    // in place, or the staging below would meet no obstacle.
    EXPECT_EQ(remove_staged_program(folder), (StagedRemoval{false, false}));
    EXPECT_TRUE(remove_staged_programs(dir / "Updates").empty());
    const auto staged = stage_release(dir / "Updates");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, UpdateErrorKind::Install);
    // The message has to say that something occupies the program's place, not just that writing
    // failed.
    EXPECT_NE(staged.error().message.find("is in the way"), std::string::npos) << staged.error().message;
    EXPECT_EQ(testing::read_file(outside / "notes.txt"), "mine");
    EXPECT_TRUE(testing::remove_symlink(link.native()));
}

}  // namespace
}  // namespace tavrin
