// installed.json as a link, made as the Windows tests make links (under Wine, a host link).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/folder_entries.hpp"
#include "platform/version/version.hpp"
#include "state/shared/installed_note.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"

namespace tavrin {
namespace {

TEST(InstalledNoteLink, ALinkIsNotFollowed) {
    testing::ScratchAppFolders folders("note-link");
    const auto note = folders.root() / "Documents" / "note.json";
    const auto file = folders.cache() / "Updates" / "installed.json";
    testing::write_file(note, R"({"to":"1.0.2","notes":["the user's own"]})");
    std::filesystem::create_directories(file.parent_path());
    testing::ScopedLinks links;
    if (!links.make(file, note)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(read_installed_note(file, kVersion), std::nullopt);
    EXPECT_FALSE(remove_installed_note(file));  // the start's clean-up leaves it too
    EXPECT_EQ(read_installed_note(note, kVersion), (InstalledNote{"1.0.2", {"the user's own"}}));
    EXPECT_EQ(testing::read_file(note), R"({"to":"1.0.2","notes":["the user's own"]})");
    EXPECT_TRUE(entry_kind(file).has_value()) << "the link stays";
}

}  // namespace
}  // namespace tavrin
