/*
 * Saving a capture under another name and moving a file to the recycle bin, run on real files. The
 * tests write their files into a scratch folder, make the call, then check both the returned
 * result and what is left on disk. Where a call has to fail, the message must name the file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "../../../core/tests/base/scratch_files.hpp"
#include "preview/preview_actions_win.hpp"
#include "preview/preview_files.hpp"

namespace tavrin::preview {
namespace {

using testing::path_exists;
using testing::read_text;
using testing::ScratchDir;
using testing::write_text;

// Windows names are the same file in any case: saving "SHOT.PNG" over "shot.png" must not
// copy the file onto itself.
TEST(SaveCaptureAsWin, TheFileItselfInAnotherCaseIsLeftAlone) {
    ScratchDir dir("preview");
    write_text(dir / "shot.png", "the user's bytes");
    ASSERT_TRUE(save_capture_as(dir / "shot.png", dir / "SHOT.PNG").ok());
    EXPECT_EQ(read_text(dir / "shot.png"), "the user's bytes");
    // If the folder can't be opened, this overload yields the end iterator, so the count is 0 and
    // the check below fails.
    std::error_code ec;
    const auto names = std::distance(std::filesystem::directory_iterator(dir.path(), ec),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(names, 1) << "no temporary file stays behind";
}

TEST(SaveCaptureAsWin, ATargetOpenByAnotherProgramIsKeptAndReported) {
    ScratchDir dir("preview");
    write_text(dir / "shot.png", "new");
    write_text(dir / "held.png", "held bytes");
    // Share mode 0 refuses other opens, even from this process, until the handle is closed.
    HANDLE held = CreateFileW((dir / "held.png").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto saved = save_capture_as(dir / "shot.png", dir / "held.png");
    // Closed before the checks: the read below would be refused too, and a failing ASSERT would
    // return with the handle open.
    CloseHandle(held);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("held.png can't be saved ("), std::string::npos) << saved.error();
    EXPECT_EQ(read_text(dir / "held.png"), "held bytes");
}

TEST(RecycleBin, MovesTheFileAway) {
    ScratchDir dir("preview");
    write_text(dir / "Screenshot 2026-12-10 090503.png", "x");
    auto moved = move_to_recycle_bin(dir / "Screenshot 2026-12-10 090503.png");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_FALSE(path_exists(dir / "Screenshot 2026-12-10 090503.png"));
}

TEST(RecycleBin, AFileThatIsNotThereIsReported) {
    ScratchDir dir("preview");
    auto moved = move_to_recycle_bin(dir / "gone.png");
    ASSERT_FALSE(moved.ok());
    // rfind from position 0 makes this a prefix test, so the error number may vary.
    EXPECT_EQ(moved.error().rfind("gone.png couldn't be deleted (error ", 0), 0u) << moved.error();
}

}  // namespace
}  // namespace tavrin::preview
