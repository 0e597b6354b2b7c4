// Staging a verified program: the folder name from a sound version only, directly inside Updates, nothing written
// for a program that isn't one, and no folder left behind when a later step fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text.hpp"
#include "features/updater/staging.hpp"
#include "release_test_support.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::fake_program;
using testing::ScratchDir;

Manifest release(std::string version, std::uint64_t build = 202612150000) {
    Manifest m;
    m.version = std::move(version);
    m.build = build;
    return m;
}

VersionReader reads(std::optional<std::string> text) {
    return [text](const fs::path&) { return text; };
}

TEST(StagingFolder, OnlySoundVersionsNameAFolderInsideUpdates) {
    const fs::path updates = path_from_utf8("cache/Updates");
    for (const char* bad : {"../../x", "1.0.3-../../x", "1.0.3-a/b", "1.0.3-a\\b", "1.0.3-C:", "1.0.3-..",
                            "1.0.3-a..b", "1.0.3-\xE2\x80\xAE", "1.0.3-con:", "1.0", ""}) {
        EXPECT_EQ(staging_folder(updates, release(bad)), std::nullopt) << bad;
    }
    const auto folder = staging_folder(updates, release("1.0.3-beta.2"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), updates);
    EXPECT_EQ(path_to_utf8(folder->filename()), "1.0.3-beta.2-202612150000");
}

TEST(StageProgram, WritesTheProgramAndKeepsItsChecksum) {
    ScratchDir dir("staging");
    const fs::path updates = dir / "Updates";
    const std::string program = fake_program();
    const auto staged = stage_program(updates, release("1.0.3"), program, reads("1.0.3 (202612150000)"));
    ASSERT_TRUE(staged) << staged.error().message;
    EXPECT_EQ(staged->program, updates / "1.0.3-202612150000" / "Tavrin Clipboard Manager.exe");
    EXPECT_EQ(testing::read_file(staged->program), program);
    EXPECT_EQ(staged->program_sha256, sha256_hex(program));
}

TEST(StageProgram, ReplacesAnEarlierCopyOfTheSameRelease) {
    ScratchDir dir("staging");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    testing::write_file(folder / "left over.txt", "old");
    const auto staged =
        stage_program(dir / "Updates", release("1.0.3"), fake_program(), reads("1.0.3 (202612150000)"));
    ASSERT_TRUE(staged);
    EXPECT_FALSE(fs::exists(folder / "left over.txt"));
}

TEST(StageProgram, FailuresLeaveNoFolder) {
    ScratchDir dir("staging");
    const fs::path updates = dir / "Updates";
    struct Case {
        const char* what;
        std::string version;
        std::string program;
        std::optional<std::string> file_version;
        UpdateErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"traversing version text", "1.0.3-../../x", fake_program(), "1.0.3 (202612150000)",
         UpdateErrorKind::Install},
        {"not a program", "1.0.3", "MZ not really", "1.0.3 (202612150000)", UpdateErrorKind::Archive},
        {"x86 program", "1.0.3", fake_program(0x014C), "1.0.3 (202612150000)", UpdateErrorKind::Architecture},
        {"version-resource mismatch", "1.0.3", fake_program(), "1.0.2 (202612100745)", UpdateErrorKind::Archive},
        {"no version resource", "1.0.3", fake_program(), std::nullopt, UpdateErrorKind::Archive},
    };
    for (const auto& c : cases) {
        bool read = false;
        const auto staged = stage_program(updates, release(c.version), c.program, [&](const fs::path& file) {
            read = true;
            // The program was written before its resource is read.
            EXPECT_TRUE(fs::exists(file)) << c.what;
            return c.file_version;
        });
        ASSERT_FALSE(staged) << c.what;
        EXPECT_EQ(staged.error().kind, c.kind) << c.what;
        EXPECT_FALSE(fs::exists(updates / "1.0.3-202612150000")) << c.what;
        // Nothing else appeared beside or inside Updates.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename(), "Updates") << c.what;
        }
        EXPECT_TRUE(!fs::exists(updates) || fs::is_empty(updates)) << c.what;
        // Header refusals come before anything is written.
        if (c.kind != UpdateErrorKind::Archive || c.program != "MZ not really") continue;
        EXPECT_FALSE(read) << c.what;
    }
}

TEST(StageProgram, AWriteThatFailsGivesTheInstallSentence) {
    ScratchDir dir("staging");
    // A file where the Updates folder should be: the version folder can't be made.
    testing::write_file(dir / "Updates", "not a folder");
    const auto staged = stage_program(dir / "Updates", release("1.0.3"), fake_program(), reads("1.0.3 (202612150000)"));
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, UpdateErrorKind::Install);
    EXPECT_EQ(staged.error().message.rfind("The update couldn’t be unpacked: ", 0), 0u) << staged.error().message;
    EXPECT_EQ(testing::read_file(dir / "Updates"), "not a folder");
}

#ifndef _WIN32
// Removing the version folder never reaches through a link inside it.
TEST(RemoveStagingFolder, NeverFollowsLinks) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "keep.txt", "mine");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    testing::write_file(folder / "Tavrin Clipboard Manager.exe", "x");
    fs::create_directory_symlink(outside, folder / "linked folder");
    fs::create_symlink(outside / "keep.txt", folder / "linked file");
    EXPECT_TRUE(remove_staging_folder(folder));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "mine");
}
#endif

}  // namespace
}  // namespace tavrin
