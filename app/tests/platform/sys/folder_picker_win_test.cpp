/*
 * Opens the real folder chooser through pick_folder and checks what comes back when it is
 * cancelled, answered or closed. pick_folder holds its caller until the dialog ends, so a
 * DialogAnswerer with a callback for the dialog's window must exist before the call. The callback
 * ends the dialog with posted messages, and the result arrives as an optional path, none when
 * nothing was chosen. The last test also checks that the caller's COM state survives the call.
 */
#include "platform/sys/folder_picker.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/text.hpp"
#include "support/dialog_answerer_win.hpp"

namespace tavrin::testing {
namespace {

// The chooser is real and modal; a helper thread answers it.
TEST(FolderPickerWinTest, CancellingAnswersNoneAlsoWithAMissingStartFolder) {
    // One start folder is missing and one exists. answered() tells a real cancel from a none
    // returned before a chooser was shown.
    for (const wchar_t* start : {L"C:\\no such folder\\at all", L"C:\\windows"}) {
        DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(pick_folder(nullptr, std::filesystem::path(start)), std::nullopt);
        EXPECT_TRUE(answerer.answered()) << "no chooser appeared";
    }
}

// Types a folder into the chooser's name box and presses its OK button, as a user would.
void choose_typed_folder(HWND dialog, const std::wstring& folder) {
    HWND edit = nullptr;
    // EnumChildWindows takes a plain function pointer, so the lambda can't capture and hands its
    // find back through LPARAM. Returning FALSE ends the search at the first visible Edit; hidden
    // ones are passed over.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (std::wstring(name) == L"Edit" && IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(param) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edit));
    if (edit == nullptr) return;
    // Sent rather than posted, so the text is in place before the OK click below is queued.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST(FolderPickerWinTest, ChosenFolderIsAnsweredAsItsFileSystemPath) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::filesystem::path chosen = std::filesystem::path(temp) / L"Tavrin picker \u00E9 \u6570";
    std::filesystem::create_directories(chosen);
    std::optional<std::filesystem::path> answer;
    {
        DialogAnswerer answerer([&](HWND dialog) { choose_typed_folder(dialog, chosen.native()); });
        answer = pick_folder(nullptr, std::filesystem::path(temp));
        EXPECT_TRUE(answerer.answered());
    }
    // Removed before the assertions, since a failing ASSERT_TRUE leaves the test at once.
    std::error_code ignored;
    std::filesystem::remove(chosen, ignored);
    ASSERT_TRUE(answer.has_value());
    // Compared without regard to case, because Windows may spell the same folder in another case.
    EXPECT_EQ(_wcsicmp(answer->c_str(), chosen.c_str()), 0) << wide_to_utf8(answer->native());
}

TEST(FolderPickerWinTest, CallersOtherComApartmentIsKept) {
    // On a thread of its own, which starts out without COM.
    HRESULT first = E_FAIL;
    HRESULT after = E_FAIL;
    std::thread([&] {
        first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(first)) return;
        {
            DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
            EXPECT_EQ(pick_folder(nullptr, {}), std::nullopt);
        }
        // Still the multithreaded apartment: pick_folder ended nothing it didn't start.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize.
        if (SUCCEEDED(after)) CoUninitialize();
        CoUninitialize();
    }).join();
    // S_OK means the thread had no COM before; S_FALSE means the same apartment was still open
    // after the chooser.
    ASSERT_EQ(first, S_OK);
    EXPECT_EQ(after, S_FALSE);
}

}  // namespace
}  // namespace tavrin::testing
