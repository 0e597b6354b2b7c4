// The texts the Windows services hand to Windows: the Run value, its error, File Explorer's
// command line and the confirmation's message box text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/sign_in.hpp"

namespace tavrin::testing {
namespace {

// The quotes matter for paths with spaces such as C:\Program Files, and --background stays outside
// them as an argument of its own. The key and value name are pinned too: under another name, an
// entry written earlier would no longer be found or removed.
TEST(SignInTextTest, RunValueIsTheQuotedPathThenBackground) {
    EXPECT_EQ(sign_in_command(L"C:\\Program Files\\Tavrin\\Tavrin Clipboard Manager.exe"),
              L"\"C:\\Program Files\\Tavrin\\Tavrin Clipboard Manager.exe\" --background");
    EXPECT_EQ(sign_in_command(L"C:\\\u00DCber \u6570\\a.exe"), L"\"C:\\\u00DCber \u6570\\a.exe\" --background");
    EXPECT_EQ(kRunValueName, L"Tavrin Clipboard Manager");
    EXPECT_EQ(kRunKey, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

// The user's sentence has no code; app.log's line has the system's words and code.
TEST(SignInTextTest, TheCodeGoesToTheLog) {
    // npos means that no digit occurs anywhere in the sentence.
    EXPECT_EQ(kSignInNotChanged.find_first_of("0123456789"), std::string_view::npos);
    EXPECT_EQ(sign_in_log_line(true, 5), "the startup list wasn't changed: writing the Run value failed: " + os_error_text(5));
    // rfind with position 0 looks at the start alone, so this is a "starts with" check. The flag
    // picks the verb: true gives "writing", false gives "removing".
    EXPECT_EQ(sign_in_log_line(false, 5).rfind("the startup list wasn't changed: removing the Run value failed: ", 0), 0u);
    EXPECT_NE(sign_in_log_line(true, 5).find("(os error 5)"), std::string::npos);
}

TEST(SignInTextTest, ResultCodesThatCountAsDone) {
    struct Case {
        bool on;
        std::uint32_t code;
        bool ok;
    };
    // Code 0 is success either way. Code 2, not found, is fine when turning off, since the value
    // is already gone, but a failure when turning on. Code 5, access denied, fails in both
    // directions.
    const std::vector<Case> cases = {
        {true, 0, true},  {true, 2, false}, {true, 5, false},
        {false, 0, true}, {false, 2, true}, {false, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sign_in_result_ok(c.on, c.code), c.ok) << c.on << ' ' << c.code;
}

TEST(ExplorerTextTest, SelectArgumentQuotesThePathRightAfterTheComma) {
    EXPECT_EQ(explorer_select_argument(L"C:\\Users\\A B\\Videos\\Screen Recording 1.mp4"),
              L"/select,\"C:\\Users\\A B\\Videos\\Screen Recording 1.mp4\"");
    // A comma also separates Explorer's arguments, so one inside the path must stay within the
    // quotes.
    EXPECT_EQ(explorer_select_argument(L"C:\\a,b\\x.png"), L"/select,\"C:\\a,b\\x.png\"");
    EXPECT_EQ(explorer_select_argument(L"C:\\\u6570\u636E\\x.png"), L"/select,\"C:\\\u6570\u636E\\x.png\"");
}

TEST(ExplorerTextTest, PathThatWouldBreakOutOfTheQuotesIsRefused) {
    // A quote can't be part of a Windows file name. Here it would end the quoted path early and
    // turn the rest into a /root switch, so the answer is none.
    EXPECT_EQ(explorer_select_argument(L"C:\\x\" /root,\"C:\\Windows"), std::nullopt);
    // The length 6 is given because the literal alone would stop at the embedded 0 and lose the y.
    EXPECT_EQ(explorer_select_argument(std::wstring(L"C:\\x\0y", 6)), std::nullopt);
}

TEST(ExplorerTextTest, CommandLineNamesTheFullProgramQuoted) {
    // A folder with or without a trailing backslash gives the same path with a single separator.
    EXPECT_EQ(explorer_path_in(L"C:\\Windows"), L"C:\\Windows\\explorer.exe");
    EXPECT_EQ(explorer_path_in(L"C:\\Windows\\"), L"C:\\Windows\\explorer.exe");
    // The program gets quotes; the argument is appended as it is, since it carries its own.
    EXPECT_EQ(explorer_command_line(L"C:\\Windows\\explorer.exe", L"/select,\"C:\\a b\\c.png\""),
              L"\"C:\\Windows\\explorer.exe\" /select,\"C:\\a b\\c.png\"");
}

TEST(ConfirmTextTest, MessageBoxTextIsInstructionEmptyLineContent) {
    EXPECT_EQ(confirm_message_text("Delete this recording?", "It goes to the Recycle Bin."),
              "Delete this recording?\n\nIt goes to the Recycle Bin.");
    // An empty instruction still keeps both line breaks, so the content stays in its place.
    EXPECT_EQ(confirm_message_text("", "b"), "\n\nb");
    // Braces in the texts are not template fields.
    EXPECT_EQ(confirm_message_text("{}", "{0}"), "{}\n\n{0}");
}

}  // namespace
}  // namespace tavrin::testing
