// The after-update note of installed.json.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text.hpp"
#include "platform/version/version.hpp"
#include "state/shared/installed_note.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"

namespace tavrin {
namespace {

struct NoteCase {
    const char* name;
    const char* text;
    std::optional<InstalledNote> note;
};

class InstalledNoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(InstalledNoteTest, Reads) {
    const NoteCase& c = GetParam();
    EXPECT_EQ(installed_note_from_text(c.text, kVersion), c.note) << c.text;
}

using Notes = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, InstalledNoteTest,
    ::testing::Values(
        NoteCase{"mixed_notes", R"({"from":"1.0.1","to":"1.0.2","build":"202612100745","notes":["A",5,"B"]})",
                 InstalledNote{"1.0.2", Notes{"A", "B"}}},
        NoteCase{"notes_string", R"({"to":"1.0.2","notes":"A"})", InstalledNote{"1.0.2", {}}},
        NoteCase{"notes_missing", R"({"to":"1.0.2"})", InstalledNote{"1.0.2", {}}},
        NoteCase{"notes_null", R"({"to":"1.0.2","notes":null})", InstalledNote{"1.0.2", {}}},
        // What the installer writes is the bare version, never the text with the build number.
        NoteCase{"version_text_is_not_the_version", R"x({"to":"1.0.2 (202612100745)","notes":["A"]})x", std::nullopt},
        NoteCase{"other_version", R"({"to":"1.0.3","notes":["A"]})", std::nullopt},
        NoteCase{"to_number", R"({"to":102,"notes":["A"]})", std::nullopt},
        NoteCase{"to_missing", R"({"notes":["A"]})", std::nullopt},
        NoteCase{"not_json", R"({"to":"1.0.2",)", std::nullopt},
        NoteCase{"array", R"([{"to":"1.0.2"}])", std::nullopt},
        NoteCase{"empty", "", std::nullopt},
        NoteCase{"repeated_to_keeps_last", R"({"to":"0.9","to":"1.0.2"})", InstalledNote{"1.0.2", {}}}),
    [](const auto& info) { return std::string(info.param.name); });

class InstalledNoteFile : public ::testing::Test {
protected:
    std::filesystem::path updates() const { return folders_.cache() / "Updates"; }
    std::filesystem::path file() const { return updates() / "installed.json"; }
    std::string updates_log() const {
        const auto log = folders_.cache() / "Logs" / "updates.log";
        return std::filesystem::exists(log) ? testing::read_file(log) : std::string();
    }
    // A note for this version, padded with white space to `size` bytes.
    static std::string note_of_size(std::size_t size) {
        std::string text = R"({"to":"1.0.2","notes":["A"]})";
        text.resize(size, ' ');
        return text;
    }

    testing::ScratchAppFolders folders_{"note"};
};

// The cap: a note as large as the installer can write is read; one byte more is no note of ours,
// kept aside whole and said in updates.log, never read whole nor deleted.
TEST_F(InstalledNoteFile, AFileOverTheCapIsKeptAsideAndTold) {
    testing::write_file(file(), note_of_size(kInstalledNoteLimit));
    EXPECT_EQ(read_installed_note(file(), kVersion), (InstalledNote{"1.0.2", {"A"}}));
    EXPECT_EQ(updates_log(), "");

    const std::string big = note_of_size(kInstalledNoteLimit + 1);
    testing::write_file(file(), big);
    EXPECT_EQ(read_installed_note(file(), kVersion), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(testing::read_file(updates() / "installed.damaged.json"), big);
    const std::string folder = path_to_utf8(updates());
    const std::string log = updates_log();
    EXPECT_NE(log.find("installed.json in " + folder +
                       " is damaged: it holds 1048577 bytes, more than the 1048576 an after-update note may hold\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("installed.json was damaged and is kept as installed.damaged.json in " + folder + "\n"),
              std::string::npos)
        << log;
}

// The start's clean-up deletes what the start could read and nothing else: a note too large (one the
// start couldn't move aside, which it said it left as it is) and a folder at the name stay.
TEST_F(InstalledNoteFile, OnlyANoteTheStartReadsIsDeleted) {
    EXPECT_FALSE(remove_installed_note(file()));  // nothing there

    testing::write_file(file(), note_of_size(kInstalledNoteLimit));
    EXPECT_TRUE(remove_installed_note(file()));
    EXPECT_FALSE(std::filesystem::exists(file()));

    testing::write_file(file(), "not a note of this version");
    EXPECT_TRUE(remove_installed_note(file()));
    EXPECT_FALSE(std::filesystem::exists(file()));

    const std::string big = note_of_size(kInstalledNoteLimit + 1);
    testing::write_file(file(), big);
    EXPECT_FALSE(remove_installed_note(file()));
    EXPECT_EQ(testing::read_file(file()), big);
    std::filesystem::remove(file());

    std::filesystem::create_directories(file() / "inside");
    EXPECT_FALSE(remove_installed_note(file()));
    EXPECT_TRUE(std::filesystem::is_directory(file() / "inside"));
}

// A link at installed.json is never read through, however good a note what it leads to holds.
TEST_F(InstalledNoteFile, ALinkIsNotFollowed) {
    const auto elsewhere = folders_.root() / "Documents" / "note.json";
    testing::write_file(elsewhere, note_of_size(40));
    std::filesystem::create_directories(updates());
    std::error_code ec;
    std::filesystem::create_symlink(elsewhere, file(), ec);
    // Under Wine the Windows test makes the link with the host's own tool (installed_note_test_win.cpp).
    if (ec || !std::filesystem::is_symlink(file())) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(read_installed_note(file(), kVersion), std::nullopt);
    EXPECT_FALSE(remove_installed_note(file()));
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(testing::read_file(elsewhere), note_of_size(40));
    EXPECT_EQ(read_installed_note(elsewhere, kVersion), (InstalledNote{"1.0.2", {"A"}}));
}

}  // namespace
}  // namespace tavrin
