/*
 * Checks folder choice, path prefixing and the cleanup log line by plain inputs and expected
 * outputs. The known folders are passed in as arguments, so short names such as V and T stand in
 * for them and the results don't depend on the user's profile.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "platform/sys/folder_cleanup.hpp"
#include "platform/sys/known_folders.hpp"

namespace tavrin::testing {
namespace {

using std::filesystem::path;

// Builds a path from UTF-8. Results are turned back into UTF-8 for comparison, which keeps failure
// messages readable.
path p(const char* text) { return path_from_utf8(text); }

TEST(DefaultFoldersTest, RecordingsUnderVideosElseTemp) {
    EXPECT_EQ(path_to_utf8(choose_recordings_folder(p("V"), p("T"))),
              path_to_utf8(p("V") / p("Screen Recordings")));
    // Without a Videos folder the same subfolder goes under the temp folder: none and T give
    // T/Screen Recordings.
    EXPECT_EQ(path_to_utf8(choose_recordings_folder(std::nullopt, p("T"))),
              path_to_utf8(p("T") / p("Screen Recordings")));
}

TEST(DefaultFoldersTest, ScreenshotsKnownFolderItselfElsePicturesElseTemp) {
    struct Case {
        std::optional<path> screenshots;
        std::optional<path> pictures;
        path expected;
    };
    // A Screenshots folder is used as it is, with or without Pictures: S stays S. The two
    // fallbacks append a subfolder, so P becomes P/Screenshots.
    const Case cases[] = {
        {p("S"), p("P"), p("S")},
        {p("S"), std::nullopt, p("S")},
        {std::nullopt, p("P"), p("P") / p("Screenshots")},
        {std::nullopt, std::nullopt, p("T") / p("Screenshots")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_to_utf8(choose_screenshots_folder(c.screenshots, c.pictures, p("T"))),
                  path_to_utf8(c.expected));
    }
}

TEST(ExtendedLengthPathTest, Table) {
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    const Case cases[] = {
        {L"C:\\Users\\a\\Updates", L"\\\\?\\C:\\Users\\a\\Updates"},
        {L"C:/Users/a", L"\\\\?\\C:\\Users\\a"},
        {L"\\\\server\\share\\Updates", L"\\\\?\\UNC\\server\\share\\Updates"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\\\?\\UNC\\s\\x", L"\\\\?\\UNC\\s\\x"},
        {L"\\??\\C:\\x", L"\\??\\C:\\x"},
        {L"\\\\.\\C:\\x", L"\\\\.\\C:\\x"},
    };
    for (const Case& c : cases) EXPECT_EQ(extended_length_path(c.in), c.out);
}

TEST(CleanupLogLineTest, NamesWhatWentAndCountsPastTheList) {
    EXPECT_EQ(cleanup_log_line("C:\\Cache\\Captures", {"Screenshot 2026-12-09 090503.png"}),
              "removed from C:\\Cache\\Captures: Screenshot 2026-12-09 090503.png");
    // Names keep the order given, here files before the folder that held one of them.
    EXPECT_EQ(cleanup_log_line("U", {"installed.json", "1.0.3-5\\Tavrin Clipboard Manager.exe", "1.0.3-5"}),
              "removed from U: installed.json, 1.0.3-5\\Tavrin Clipboard Manager.exe, 1.0.3-5");
    std::vector<std::string> many;
    // Makes f0 to f22. The line lists the first 20, up to f19, and counts the remaining 23 - 20 =
    // 3.
    for (int i = 0; i < 23; ++i) many.push_back("f" + std::to_string(i));
    const std::string line = cleanup_log_line("F", many);
    EXPECT_TRUE(line.starts_with("removed from F: f0, f1, ")) << line;
    EXPECT_TRUE(line.ends_with(", f19 and 3 more")) << line;
}

}  // namespace
}  // namespace tavrin::testing
