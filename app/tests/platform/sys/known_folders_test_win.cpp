/*
 * Compares the program's known folder lookups with what SHGetFolderPathW reports on the same
 * machine. The expected recordings and screenshots paths are put together here from those answers,
 * and a last pair of tests covers the absence of side effects and an unregistered id.
 */
#include "platform/sys/known_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/folders/folders.hpp"

namespace tavrin::testing {
namespace {

// The same folders through the older CSIDL interface, as a second opinion.
std::filesystem::path csidl_folder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // An empty path stands for failure. Callers assert that it isn't empty before they compare, so
    // a failed lookup shows up as itself.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return std::filesystem::path(buffer);
}

TEST(KnownFoldersWinTest, RecordingsFolderIsUnderVideos) {
    const std::filesystem::path videos = csidl_folder(CSIDL_MYVIDEO);
    ASSERT_FALSE(videos.empty());
    EXPECT_EQ(known_folder(FOLDERID_Videos), videos);
    // Joined as text, so the separator is checked too; comparing paths would accept either slash.
    EXPECT_EQ(recordings_folder().native(), videos.native() + L"\\Screen Recordings");
}

TEST(KnownFoldersWinTest, ScreenshotsFolderIsWindowsOwnElseUnderPictures) {
    const std::filesystem::path pictures = csidl_folder(CSIDL_MYPICTURES);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(known_folder(FOLDERID_Pictures), pictures);
    // The older interface has no id for Screenshots, so known_folder's own answer decides which
    // expectation applies.
    const auto own = known_folder(FOLDERID_Screenshots);
    const std::filesystem::path expected = own ? *own : std::filesystem::path(pictures.native() + L"\\Screenshots");
    EXPECT_EQ(screenshots_folder(), expected);
}

TEST(KnownFoldersWinTest, FoldersAreNotCreated) {
    const std::filesystem::path recordings = recordings_folder();
    std::error_code ec;
    const bool existed = std::filesystem::exists(recordings, ec);
    // A folder that is already there can't show whether the call created it.
    if (existed) GTEST_SKIP() << "the prefix already has " << recordings.string();
    (void)recordings_folder();
    EXPECT_FALSE(std::filesystem::exists(recordings, ec));
}

TEST(KnownFoldersWinTest, UnknownFolderIdAnswersNone) {
    // A made-up id that no Windows registers.
    const KNOWNFOLDERID made_up = {0x1b2c3d4e, 0x5f60, 0x4a7b, {0x8c, 0x9d, 0xae, 0xbf, 0xc0, 0xd1, 0xe2, 0xf3}};
    EXPECT_EQ(known_folder(made_up), std::nullopt);
}

}  // namespace
}  // namespace tavrin::testing
