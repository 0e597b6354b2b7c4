// A recording given up in the user's folder: its claimed name is removed only while it is the file
// the recorder made. A link put there meanwhile stays with what it leads to (Wine reads a host link
// as a plain file), and a file given a second name keeps both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "features/recording/recorder_files.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

TEST(RecorderFiles, ADiscardLeavesWhatIsNoLongerTheRecordersOwn) {
    testing::ScratchDir dir("recfiles");
    testing::write_file(dir / "Documents" / "report.docx", "the user's document");
    std::filesystem::create_directories(dir / "Videos");
    testing::ScopedLinks links;

    // The claimed name made a link to the document.
    Result<std::filesystem::path, std::string> linked = claim_recording_file(dir / "Videos" / "Screen Recording.mp4");
    ASSERT_TRUE(linked.ok()) << linked.error();
    std::filesystem::remove(linked.value());
    if (!links.make(linked.value(), dir / "Documents" / "report.docx")) GTEST_SKIP() << "no symbolic links here";
    // The claimed file given a second name.
    Result<std::filesystem::path, std::string> shared = claim_recording_file(dir / "Videos" / "Screen Recording.mp4");
    ASSERT_TRUE(shared.ok()) << shared.error();
    ASSERT_TRUE(testing::make_hard_link(dir / "Videos" / "Kept.mp4", shared.value()));
    // The recorder's own file, for the contrast.
    Result<std::filesystem::path, std::string> own = claim_recording_file(dir / "Videos" / "Screen Recording.mp4");
    ASSERT_TRUE(own.ok()) << own.error();

    for (const auto* claimed : {&linked, &shared, &own}) discard_recording_file(claimed->value(), true);
    EXPECT_EQ(testing::read_file(dir / "Documents" / "report.docx"), "the user's document");
    EXPECT_EQ(testing::read_file(linked.value()), "the user's document") << "the link stays, leading where it did";
    EXPECT_TRUE(testing::path_exists(shared.value()));
    EXPECT_TRUE(testing::path_exists(dir / "Videos" / "Kept.mp4"));
    EXPECT_FALSE(testing::path_exists(own.value()));
}

}  // namespace
}  // namespace tavrin::recording
