// Staging a verified program: the folder name from a sound version only, directly inside Updates, nothing written
// for a program that isn't one, and no folder left behind when a later step fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// Runs staging and its clean-up against files in a scratch folder and checks both the result and
// what is left on disk. A manifest with just a version and a build goes to stage_program together
// with program bytes and a reader that supplies the program's version text. From version and build
// comes the folder name, and the clean-up later recognises its folders by that same shape, so the
// two must change together. Each test that writes files has its own scratch folder, and the tests
// depend on no order among themselves.
Manifest release(std::string version, std::uint64_t build = 202612150000) {
    Manifest m;
    m.version = std::move(version);
    m.build = build;
    return m;
}

// Gives a reader that ignores the file and answers with a fixed text. The capture is by value
// because the lambda outlives the parameter.
VersionReader reads(std::optional<std::string> text) {
    return [text](const fs::path&) { return text; };
}

// The name is the cleaned version text, a hyphen and the build. Separators, colons, control bytes
// and the like become "_", one for each byte, while dots may stay because without separators they
// can't climb. The rows that don't begin with a digit get a "_" in front: "../../x" becomes
// "_.._.._x", and "CON" becomes "_CON", which is no longer a device name on Windows.
TEST(StagingFolder, AnyVersionTextNamesOnePlainFolderInsideUpdates) {
    const fs::path updates = path_from_utf8("cache/Updates");
    const std::string long_pre(300, 'x');
    struct Case {
        std::string version;
        std::string name;
    };
    // In the row with \x01 the literal is split because "b" is a hex digit and would otherwise be
    // read as part of the escape. In the last row "1.0.3-" takes 6 bytes, so the version text is
    // cut at exactly kStagingVersionBytes; the build is added after the cut and is never
    // shortened.
    const Case cases[] = {
        {"1.0.3", "1.0.3-202612150000"},
        {"1.0.3-beta.2", "1.0.3-beta.2-202612150000"},
        {"1.0.0-beta+5", "1.0.0-beta+5-202612150000"},
        {"1.1.0-rc_1", "1.1.0-rc_1-202612150000"},
        {"1.0.3-../../x", "1.0.3-.._.._x-202612150000"},
        {"1.0.3-..\\..\\x", "1.0.3-.._.._x-202612150000"},
        {"1.0.3-C:\\Windows", "1.0.3-C__Windows-202612150000"},
        {"1.0.3-x:stream", "1.0.3-x_stream-202612150000"},
        {"1.0.3-a\x01" "b\x7F", "1.0.3-a_b_-202612150000"},
        {"1.0.3-\xE2\x80\xAE", "1.0.3-___-202612150000"},   // a direction override: one "_" a byte
        {"1.0.3-a*b?c\"d<e>f|g ", "1.0.3-a_b_c_d_e_f_g_-202612150000"},
        {"..", "_..-202612150000"},
        {"../../x", "_.._.._x-202612150000"},
        {"CON", "_CON-202612150000"},
        {"nul.1", "_nul.1-202612150000"},
        {"", "_-202612150000"},
        {"1.0.3-" + long_pre, "1.0.3-" + long_pre.substr(0, kStagingVersionBytes - 6) + "-202612150000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(staging_folder_name(release(c.version)), c.name) << c.version;
        // The start's clean-up knows every name staging gives.
        EXPECT_TRUE(is_staging_folder_name(c.name)) << c.name;
        const auto folder = staging_folder(updates, release(c.version));
        ASSERT_TRUE(folder) << c.version;
        // A separator left in the name would add a level and change the parent.
        EXPECT_EQ(folder->parent_path(), updates) << c.version;
        EXPECT_EQ(path_to_utf8(folder->filename()), c.name) << c.version;
    }
}

TEST(StagingFolder, OtherNamesAreNotStagingFolders) {
    // The version part is one byte over the limit: a "1" and then kStagingVersionBytes zeros.
    const std::string too_long = "1" + std::string(kStagingVersionBytes, '0') + "-5";
    // Many of these are one detail away from a real name: a space in "1.0 3-5", a sign before the
    // build in "1.0.3-+5", or a build of 21 digits, which no 64-bit number can hold.
    for (const std::string& name :
         {std::string("KB5034441"), std::string("2024-01"), std::string("1.0.3"), std::string("1.0.3-"),
          std::string("-5"), std::string("a-5"), std::string("1.0.3-beta"), std::string("1.0 3-5"),
          std::string("1.0.3-+5"), std::string("1.0.3-123456789012345678901"), std::string("Backups"),
          std::string("installed.json"), too_long}) {
        EXPECT_FALSE(is_staging_folder_name(name)) << name;
    }
    // Without its leading "1" the same name is exactly at the limit and is accepted, so the
    // refusal above was for its length alone.
    EXPECT_TRUE(is_staging_folder_name(too_long.substr(1)));
}

TEST(RemoveStagedPrograms, OnlyTheProgramsInStagingFoldersGo) {
    // Updates in a folder of the user's (CLIPBOARD_MANAGER_CACHE_DIR): what isn't the program's stays.
    ScratchDir dir("staging");
    const fs::path updates = dir / "Updates";
    const std::string program_name = "Tavrin Clipboard Manager.exe";
    testing::write_file(updates / "1.0.3-202612150000" / program_name, "staged");
    testing::write_file(updates / "1.0.4-202612160000" / program_name, "staged");
    testing::write_file(updates / "1.0.4-202612160000" / "notes.txt", "mine");
    // There is no staged program in this folder, so nothing in it may go.
    testing::write_file(updates / "2024-1" / "holiday.jpg", "mine");
    // The file has the program's name, but the folder's name has no build, and that alone must
    // protect it.
    testing::write_file(updates / "Backups" / program_name, "mine");
    testing::write_file(updates / "1.0.5-1", "a file of that shape");
    testing::write_file(updates / "readme.txt", "mine");
    // The program lies one level too deep here: the clean-up looks directly in the version folder
    // and doesn't search below it.
    fs::create_directories(updates / "1.0.6-1" / "inner");
    testing::write_file(updates / "1.0.6-1" / "inner" / program_name, "mine");

    std::vector<std::string> removed = remove_staged_programs(updates);
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(removed.begin(), removed.end());
    // Joining through fs::path gives the separator of the platform, as in the returned list.
    const auto inside = [&](const char* folder) { return path_to_utf8(fs::path(folder) / program_name); };
    // The list holds paths relative to Updates, for folders as well as programs. Version 1.0.3 is
    // there twice because its folder was empty once the program had gone; 1.0.4 appears with its
    // program only, since notes.txt keeps the folder.
    EXPECT_EQ(removed, (std::vector<std::string>{"1.0.3-202612150000", inside("1.0.3-202612150000"),
                                                 inside("1.0.4-202612160000")}));
    EXPECT_FALSE(fs::exists(updates / "1.0.3-202612150000"));
    EXPECT_FALSE(fs::exists(updates / "1.0.4-202612160000" / program_name));
    EXPECT_EQ(testing::read_file(updates / "1.0.4-202612160000" / "notes.txt"), "mine");
    EXPECT_EQ(testing::read_file(updates / "2024-1" / "holiday.jpg"), "mine");
    EXPECT_EQ(testing::read_file(updates / "Backups" / program_name), "mine");
    EXPECT_EQ(testing::read_file(updates / "1.0.5-1"), "a file of that shape");
    EXPECT_EQ(testing::read_file(updates / "readme.txt"), "mine");
    EXPECT_EQ(testing::read_file(updates / "1.0.6-1" / "inner" / program_name), "mine");
    // A missing Updates folder gives an empty list, not a failure.
    EXPECT_TRUE(remove_staged_programs(dir / "missing").empty());
}

TEST(StageProgram, HostileVersionTextsStageInsideUpdates) {
    // Each is staged in full (its program announced with its own text): one folder in Updates,
    // nothing anywhere else.
    ScratchDir dir("staging");
    // Two levels down, so that a text that climbed out would still land in the scratch folder,
    // where the loops at the end look. Taken as a path, "1.0.3-a/../../.." would lead from "deep"
    // up to the scratch folder itself.
    const fs::path updates = dir / "Updates" / "deep";
    const std::vector<std::string> versions{"1.0.3-../../x", "1.0.3-..\\..\\x", "1.0.3-C:\\x", "1.0.3-x:y",
                                            "1.0.3-/abs", "1.0.3-a/../../..", "1.0.3-\xE2\x80\xAE", "1.0.3-CON",
                                            "1.0.3-" + std::string(1000, '.')};
    for (const std::string& version : versions) {
        const auto staged = stage_program(updates, release(version), fake_program(),
                                          reads(version + " (202612150000)"));
        ASSERT_TRUE(staged) << version << ": " << staged.error().message;
        EXPECT_EQ(staged->program.parent_path().parent_path(), updates) << version;
        EXPECT_EQ(staged->program.filename(), "Tavrin Clipboard Manager.exe") << version;
        EXPECT_TRUE(fs::is_regular_file(staged->program)) << version;
        // The first flag says that the program went, the second that its folder went too. Removing
        // both in each round is also what lets the next round find Updates empty.
        EXPECT_EQ(remove_staged_program(staged->program.parent_path()), (StagedRemoval{true, true})) << version;
        EXPECT_TRUE(fs::is_empty(updates)) << version;
    }
    // Nothing beside Updates, nothing beside "deep" in it.
    for (const auto& entry : fs::directory_iterator(dir.path())) EXPECT_EQ(entry.path().filename(), "Updates");
    for (const auto& entry : fs::directory_iterator(dir / "Updates")) EXPECT_EQ(entry.path().filename(), "deep");
}

TEST(StageProgram, WritesTheProgramAndKeepsItsChecksum) {
    ScratchDir dir("staging");
    const fs::path updates = dir / "Updates";
    const std::string program = fake_program();
    // The program's text has the form "version (build)", unlike the folder's name, which joins the
    // two with a hyphen.
    const auto staged = stage_program(updates, release("1.0.3"), program, reads("1.0.3 (202612150000)"));
    ASSERT_TRUE(staged) << staged.error().message;
    EXPECT_EQ(staged->program, updates / "1.0.3-202612150000" / "Tavrin Clipboard Manager.exe");
    EXPECT_EQ(testing::read_file(staged->program), program);
    EXPECT_EQ(staged->program_sha256, sha256_hex(program));
}

// The cache folder may be the user's (CLIPBOARD_MANAGER_CACHE_DIR): only the program goes, a staged one
// replaced and a failed one taken back; what else the version folder holds stays.
TEST(StageProgram, ReplacesOnlyAProgramStagedEarlier) {
    ScratchDir dir("staging");
    const fs::path folder = dir / "Updates" / "1.0.3-202612150000";
    // The version folder exists before staging starts, so it has to be reused, not emptied or
    // refused.
    testing::write_file(folder / "left over.txt", "mine");
    testing::write_file(folder / "Tavrin Clipboard Manager.exe", "staged before");
    const std::string program = fake_program();
    const auto staged =
        stage_program(dir / "Updates", release("1.0.3"), program, reads("1.0.3 (202612150000)"));
    ASSERT_TRUE(staged) << staged.error().message;
    EXPECT_EQ(testing::read_file(staged->program), program);
    EXPECT_EQ(testing::read_file(folder / "left over.txt"), "mine");

    // The program announces another version, so staging fails after the file was written. The good
    // program from the call above had the same path, so it is gone as well: a failure leaves no
    // program there, not the earlier one.
    const auto failed =
        stage_program(dir / "Updates", release("1.0.3"), fake_program(), reads("1.0.2 (202612100745)"));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(fs::exists(folder / "Tavrin Clipboard Manager.exe"));
    EXPECT_EQ(testing::read_file(folder / "left over.txt"), "mine");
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
    // The header is judged first: bytes that aren't a program give Archive, and machine 0x014C
    // gives Architecture. The other rows have a sound header and fail on the version text, which
    // must match the manifest's full version; "1.0.3" doesn't match "1.0.3-../../x".
    const std::vector<Case> cases = {
        {"not a program", "1.0.3", "MZ not really", "1.0.3 (202612150000)", UpdateErrorKind::Archive},
        {"x86 program", "1.0.3", fake_program(0x014C), "1.0.3 (202612150000)", UpdateErrorKind::Architecture},
        {"version-resource mismatch", "1.0.3", fake_program(), "1.0.2 (202612100745)", UpdateErrorKind::Archive},
        {"no version resource", "1.0.3", fake_program(), std::nullopt, UpdateErrorKind::Archive},
        {"traversing version text, another resource", "1.0.3-../../x", fake_program(), "1.0.3 (202612150000)",
         UpdateErrorKind::Archive},
    };
    for (const auto& c : cases) {
        // Set by the reader below, to tell whether staging got as far as asking for the version
        // text.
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
        // Updates may never have been made, or may be left empty. This also covers the traversing
        // row, whose folder would be "1.0.3-.._.._x-202612150000" and so escapes the check for the
        // plain name above.
        EXPECT_TRUE(!fs::exists(updates) || fs::is_empty(updates)) << c.what;
        // Header refusals come before anything is written.
        if (c.kind != UpdateErrorKind::Archive || c.program != "MZ not really") continue;
        // Only the "not a program" row gets this far; the x86 row is passed over by its kind.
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
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this sentence. The reason after the colon is left open.
    EXPECT_EQ(staged.error().message.rfind("The update couldn’t be unpacked: ", 0), 0u) << staged.error().message;
    // The file in the way must survive the failed attempt.
    EXPECT_EQ(testing::read_file(dir / "Updates"), "not a folder");
}

#ifndef _WIN32
// A link of the staging shape, and a linked Updates folder, are never entered.
TEST(RemoveStagedPrograms, NeverEntersALink) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "Tavrin Clipboard Manager.exe", "mine");
    fs::create_directories(dir / "Updates");
    // The link has a staging folder's name and leads to a file with the program's name, so a
    // clean-up that followed it would delete the user's file.
    fs::create_directory_symlink(outside, dir / "Updates" / "1.0.3-202612150000");
    fs::create_directory_symlink(dir / "Updates", dir / "linked Updates");
    EXPECT_TRUE(remove_staged_programs(dir / "Updates").empty());
    // Here the starting folder is itself the link, so it must be checked before its entries are
    // listed.
    EXPECT_TRUE(remove_staged_programs(dir / "linked Updates").empty());
    EXPECT_EQ(testing::read_file(outside / "Tavrin Clipboard Manager.exe"), "mine");
    EXPECT_TRUE(fs::is_symlink(dir / "Updates" / "1.0.3-202612150000"));
}

// A link in the version folder's place is never written through.
TEST(StageProgram, NeverWritesThroughALink) {
    ScratchDir dir("staging");
    const fs::path outside = dir / "outside";
    testing::write_file(outside / "keep.txt", "mine");
    fs::create_directories(dir / "Updates");
    // This is the very name staging works out for version 1.0.3 and this build, so to a plain
    // existence check the folder would seem to be there already.
    fs::create_directory_symlink(outside, dir / "Updates" / "1.0.3-202612150000");
    const auto staged =
        stage_program(dir / "Updates", release("1.0.3"), fake_program(), reads("1.0.3 (202612150000)"));
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, UpdateErrorKind::Install);
    EXPECT_FALSE(fs::exists(outside / "Tavrin Clipboard Manager.exe"));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "mine");
    // Taking back a failed staging must not remove the link either.
    EXPECT_TRUE(fs::is_symlink(dir / "Updates" / "1.0.3-202612150000"));
}
#endif

}  // namespace
}  // namespace tavrin
