// Snapshot pictures go to a folder the user names: a link at a picture's name is never written
// through (Wine reads a host link as a plain file), nor another name of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/snapshot/snapshot_run.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::gui {
namespace {

TEST(SnapshotPicture, ALinkOrAnotherNameAtThePicturesNameIsNeverWrittenThrough) {
    testing::ScratchDir dir("snapshot-links");
    testing::write_file(dir / "Documents" / "report.docx", "the user's document");
    testing::write_file(dir / "Pictures" / "kept.png", "the user's picture");
    std::filesystem::create_directories(dir / "shots");
    testing::ScopedLinks links;
    if (!links.make(dir / "shots" / "list-light.png", dir / "Documents" / "report.docx"))
        GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(testing::make_hard_link(dir / "shots" / "list-dark.png", dir / "Pictures" / "kept.png"));

    const std::filesystem::path linked = dir / "shots" / "list-light.png";
    const SavedPicture refused = save_snapshot_picture(linked, std::vector<std::uint8_t>(2 * 3 * 4, 255), 2, 3);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.line, snapshot_failed_line(linked));
    EXPECT_EQ(testing::read_file(dir / "Documents" / "report.docx"), "the user's document");
    EXPECT_EQ(testing::read_file(linked), "the user's document") << "the link stays";

    // The second name goes and the picture is made anew there; the file's other name keeps its bytes.
    const std::filesystem::path second = dir / "shots" / "list-dark.png";
    const SavedPicture written = save_snapshot_picture(second, std::vector<std::uint8_t>(2 * 3 * 4, 255), 2, 3);
    EXPECT_TRUE(written.ok) << written.line;
    EXPECT_EQ(testing::read_file(dir / "Pictures" / "kept.png"), "the user's picture");
    EXPECT_EQ(testing::read_file(second).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace tavrin::gui
