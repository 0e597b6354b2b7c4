#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/os_error.hpp"
#include "base/text.hpp"
#include "gui/preview/preview_actions_win.hpp"
#include "gui/preview/preview_files.hpp"
#include "gui/preview/preview_rules.hpp"
#include "support/dialog_answerer_win.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_program_win.hpp"

namespace tavrin::gui::preview {
namespace {

using testing::path_exists;
using testing::read_file;
using testing::run_test_program;
using testing::ScratchDir;
using testing::write_file;

// Windows names are the same file in any case: saving "SHOT.PNG" over "shot.png" must not
// copy the file onto itself.
TEST(SaveCaptureAsWin, TheFileItselfInAnotherCaseIsLeftAlone) {
    ScratchDir dir("preview");
    write_file(dir / "shot.png", "the user's bytes");
    ASSERT_TRUE(save_capture_as(dir / "shot.png", dir / "SHOT.PNG").ok());
    EXPECT_EQ(read_file(dir / "shot.png"), "the user's bytes");
    std::error_code ec;
    const auto names = std::distance(std::filesystem::directory_iterator(dir.path(), ec),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(names, 1) << "no temporary file stays behind";
}

TEST(SaveCaptureAsWin, ATargetOpenByAnotherProgramIsKeptAndReported) {
    ScratchDir dir("preview");
    write_file(dir / "shot.png", "new");
    write_file(dir / "held.png", "held bytes");
    HANDLE held = CreateFileW((dir / "held.png").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto saved = save_capture_as(dir / "shot.png", dir / "held.png");
    CloseHandle(held);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("held.png can't be saved ("), std::string::npos) << saved.error();
    EXPECT_EQ(read_file(dir / "held.png"), "held bytes");
}

TEST(RecycleBin, MovesTheFileAway) {
    ScratchDir dir("preview");
    write_file(dir / "Screenshot 2026-12-10 090503.png", "x");
    // With a Recycle Bin nothing is asked; a question means the shell found none, and the No
    // ends it rather than leaving the test to its time-out.
    testing::DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDNO, 0); });
    const RecycleAnswer moved = recycle_file(nullptr, dir / "Screenshot 2026-12-10 090503.png");
    EXPECT_FALSE(answerer.answered()) << "asked: " << wide_to_utf8(answerer.dialog_title()) << " "
                                      << wide_to_utf8(answerer.dialog_text());
    EXPECT_EQ(moved.kind, RecycleAnswer::Kind::Recycled) << moved.error;
    EXPECT_FALSE(path_exists(dir / "Screenshot 2026-12-10 090503.png"));
}

TEST(RecycleBin, AFileThatIsNotThereIsReported) {
    ScratchDir dir("preview");
    const RecycleAnswer moved = recycle_file(nullptr, dir / "gone.png");
    ASSERT_EQ(moved.kind, RecycleAnswer::Kind::Failed);
    EXPECT_EQ(moved.error.rfind("gone.png couldn't be deleted", 0), 0u) << moved.error;
    EXPECT_EQ(moved.error.find("error"), std::string::npos) << "the code goes to app.log: " << moved.error;
}

TEST(RecycleBin, DeletingForGood) {
    ScratchDir dir("preview");
    write_file(dir / "Clip.mp4", "x");
    ASSERT_TRUE(delete_file_for_good(dir / "Clip.mp4").ok());
    EXPECT_FALSE(path_exists(dir / "Clip.mp4"));
    EXPECT_TRUE(delete_file_for_good(dir / "Clip.mp4").ok()) << "already gone is what was asked for";
    const HANDLE held = CreateFileW((dir / "Held.mp4").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Status<std::string> refused = delete_file_for_good(dir / "Held.mp4");
    CloseHandle(held);
    ASSERT_FALSE(refused.ok());
    // The system's words, without the code, which goes to app.log.
    EXPECT_EQ(refused.error(), "Held.mp4 couldn't be deleted: " + system_message(32));
    EXPECT_EQ(refused.error().find("32"), std::string::npos);
    EXPECT_TRUE(path_exists(dir / "Held.mp4"));
}

// A capture's name that leads to another file (a user's document), or that is one of a file's two
// names, is told at the first look, and left as it is with what it leads to by the Recycle Bin and
// by a delete for good alike (the name may change after that look), and what the Preview shows says
// so. Wine reads a host link as a plain file: deleted, the document went to the Recycle Bin.
TEST(RecycleBin, ALinkOrAFileWithAnotherNameIsLeft) {
    ScratchDir dir("preview");
    const std::string document(5 << 20, 'd');
    write_file(dir / "Documents" / "report.docx", document);
    write_file(dir / "Screenshot 2026-12-10 090504.png", "two names");
    testing::ScopedLinks links;
    if (!links.make(dir / "Screenshot 2026-12-10 090503.png", dir / "Documents" / "report.docx"))
        GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(testing::make_hard_link(dir / "Second name.png", dir / "Screenshot 2026-12-10 090504.png"));
    // Nothing is asked; a question would mean the shell was given the name.
    testing::DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDNO, 0); });
    struct Case {
        const char* name;
        const std::string& holds;
    };
    const std::string two_names = "two names";
    const Case cases[] = {{"Screenshot 2026-12-10 090503.png", document}, {"Second name.png", two_names}};
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / c.name;
        EXPECT_EQ(not_deletable(path), std::optional<std::string>(not_deleted_message(path))) << c.name;
        const RecycleAnswer recycled = recycle_file(nullptr, path);
        EXPECT_EQ(recycled.kind, RecycleAnswer::Kind::Failed) << c.name;
        EXPECT_EQ(recycled.error, not_deleted_message(path)) << c.name;
        const Status<std::string> deleted = delete_file_for_good(path);
        ASSERT_FALSE(deleted.ok()) << c.name;
        EXPECT_EQ(deleted.error(), not_deleted_message(path)) << c.name;
        EXPECT_TRUE(read_file(path) == c.holds) << c.name << ": the name stays, leading where it did";
    }
    EXPECT_TRUE(read_file(dir / "Documents" / "report.docx") == document) << "the document keeps its bytes";
    EXPECT_EQ(read_file(dir / "Screenshot 2026-12-10 090504.png"), "two names");
    EXPECT_FALSE(answerer.answered()) << "asked: " << wide_to_utf8(answerer.dialog_text());
    // A plain file of its own is asked for as before, and a name with nothing there is told as gone.
    EXPECT_NE(not_deletable(dir / "Screenshot 2026-12-10 090504.png"), std::nullopt) << "a file with two names";
    ASSERT_TRUE(std::filesystem::remove(dir / "Second name.png"));
    EXPECT_EQ(not_deletable(dir / "Screenshot 2026-12-10 090504.png"), std::nullopt) << "its only name now";
    EXPECT_EQ(not_deletable(dir / "gone.png"), std::nullopt);
}

// A file the Recycle Bin can't take is never deleted for good without a question. Wine keeps its
// Recycle Bin in the Unix trash folder under XDG_DATA_HOME: a copy of this test program started
// with that folder out of reach has no Recycle Bin, as a network folder hasn't. Wine's shell then
// asks "permanently delete?"; the copy answers, and the file must still be there after a No.
constexpr wchar_t kNoTrashFile[] = L"TAVRIN_TEST_NO_TRASH_FILE";
constexpr wchar_t kNoTrashAnswer[] = L"TAVRIN_TEST_NO_TRASH_ANSWER";

std::wstring environment_value(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// Runs in the copy only (the parent passes the file and the answer).
TEST(RecycleBinWithoutTrash, DISABLED_AsksBeforeDeletingForGood) {
    const std::filesystem::path file(environment_value(kNoTrashFile));
    const bool yes = environment_value(kNoTrashAnswer) == L"yes";
    ASSERT_FALSE(file.empty());
    testing::DialogAnswerer answerer([yes](HWND dialog) { PostMessageW(dialog, WM_COMMAND, yes ? IDYES : IDNO, 0); });
    const RecycleAnswer answer = recycle_file(nullptr, file);
    EXPECT_TRUE(answerer.answered()) << "no question before the file was deleted for good";
    EXPECT_EQ(answer.kind, yes ? RecycleAnswer::Kind::Recycled : RecycleAnswer::Kind::Kept) << answer.error;
    EXPECT_EQ(path_exists(file), !yes);
}

TEST(RecycleBin, AFileTheRecycleBinCantTakeIsOnlyDeletedAfterAYes) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ScratchDir dir("preview");
        write_file(dir / "Screen Recording 2026-12-10 090503.mp4", "the user's recording");
        // The copy's environment: this one's, with no reachable trash folder (nothing can be made in /proc).
        // Its question answerer ends it within a minute whatever happens.
        const std::optional<DWORD> code = run_test_program(
            L"--gtest_also_run_disabled_tests --gtest_filter=RecycleBinWithoutTrash.*",
            {{kNoTrashFile, (dir / "Screen Recording 2026-12-10 090503.mp4").wstring()},
             {kNoTrashAnswer, yes ? L"yes" : L"no"},
             {L"XDG_DATA_HOME", L"/proc/tavrin-no-trash"}},
            std::chrono::seconds(90));
        EXPECT_EQ(code, std::optional<DWORD>(0)) << "the copy's checks failed: see its output above";
        EXPECT_EQ(path_exists(dir / "Screen Recording 2026-12-10 090503.mp4"), !yes);
    }
}

}  // namespace
}  // namespace tavrin::gui::preview
