/*
 * Checks three modal dialogs: the confirmation, the question that may end by itself and the folder
 * chooser. Apart from the confirmation's configuration, which is checked without showing it, they
 * appear for real: the test thread blocks in the call while a DialogAnswerer, constructed
 * beforehand, acts on the window from a helper thread. Its answered() tells a dialog that appeared
 * from a call that came back without one. The functions ending in _with take the
 * TaskDialogIndirect pointer as an argument, so a null or failing one leads to the message box.
 * The Library that a pointer came from stays in scope while the pointer is used.
 */
#include "platform/sys/dialogs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "support/dialog_answerer_win.hpp"

namespace tavrin::testing {
namespace {

// ---- The confirmation ---------------------------------------------------------------------

const ConfirmTexts kTexts{L"Tavrin Clipboard Manager", L"Clear the history?",
                          L"Pinned items stay. This can\u2019t be undone.", L"Clear History"};

TEST(ConfirmWinTest, TaskDialogHasOneConfirmButtonAndCancelAsDefault) {
    ConfirmTaskDialog dialog;
    fill_confirm_task_dialog(dialog, nullptr, kTexts);
    const TASKDIALOGCONFIG& c = dialog.config;
    EXPECT_EQ(c.cbSize, sizeof(TASKDIALOGCONFIG));
    EXPECT_EQ(c.hwndParent, nullptr);
    EXPECT_EQ(c.hInstance, nullptr);
    EXPECT_EQ(c.dwFlags, static_cast<TASKDIALOG_FLAGS>(TDF_ALLOW_DIALOG_CANCELLATION));
    EXPECT_EQ(c.dwCommonButtons, static_cast<TASKDIALOG_COMMON_BUTTON_FLAGS>(TDCBF_CANCEL_BUTTON));
    // The config holds plain pointers, so the texts and the button array must live until the
    // dialog has returned. The strings are therefore compared by content, not by address.
    EXPECT_STREQ(c.pszWindowTitle, kTexts.title.c_str());
    EXPECT_EQ(c.pszMainIcon, nullptr);
    EXPECT_STREQ(c.pszMainInstruction, kTexts.instruction.c_str());
    EXPECT_STREQ(c.pszContent, kTexts.content.c_str());
    ASSERT_EQ(c.cButtons, 1u);
    EXPECT_EQ(c.pButtons[0].nButtonID, kConfirmButtonId);
    EXPECT_STREQ(c.pButtons[0].pszButtonText, L"Clear History");
    // With Cancel as the default, Enter pressed without reading confirms nothing.
    EXPECT_EQ(c.nDefaultButton, IDCANCEL);
    EXPECT_EQ(c.cRadioButtons, 0u);
    EXPECT_EQ(c.pszVerificationText, nullptr);
    EXPECT_EQ(c.pszExpandedInformation, nullptr);
    EXPECT_EQ(c.pszFooter, nullptr);
    EXPECT_EQ(c.pfCallback, nullptr);
}

TEST(ConfirmWinTest, OwnerPlacesTheDialogOverIt) {
    ConfirmTaskDialog dialog;
    // Any valid window will do, since only the configuration is filled in and nothing is shown. An
    // owner adds the positioning flag, which must be absent without one, as the test above checks.
    const HWND owner = GetDesktopWindow();
    fill_confirm_task_dialog(dialog, owner, kTexts);
    EXPECT_EQ(dialog.config.hwndParent, owner);
    EXPECT_EQ(dialog.config.dwFlags,
              static_cast<TASKDIALOG_FLAGS>(TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW));
}

TEST(ConfirmWinTest, Comctl32FromTheSystemFolderHasTheTaskDialog) {
    const Library comctl32 = load_system_comctl32();
    ASSERT_TRUE(comctl32);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(comctl32.get(), loaded, MAX_PATH);
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // From the system folder (or, with a manifest, the side-by-side store), never from elsewhere.
    const std::wstring path(loaded);
    // Compares only the first wcslen(system) characters and ignores case, since the loader may
    // report the same folder in other letter case.
    const bool system_folder = _wcsnicmp(path.c_str(), system, wcslen(system)) == 0;
    const bool side_by_side = path.find(L"\\winsxs\\") != std::wstring::npos ||
                              path.find(L"\\WinSxS\\") != std::wstring::npos;
    EXPECT_TRUE(system_folder || side_by_side) << std::string(path.begin(), path.end());
    EXPECT_NE(comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect"), nullptr);
}

// The dialogs below are real and modal; a helper thread answers them.

TEST(ConfirmWinTest, ConfirmButtonAnswersTrue) {
    const Library comctl32 = load_system_comctl32();
    const auto task_dialog = comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect");
    ASSERT_NE(task_dialog, nullptr);
    // Declared outside the block so that it is checked after the answerer has been destroyed.
    bool confirmed = false;
    {
        // TDM_CLICK_BUTTON makes the task dialog act as if the button with this ID had been
        // pressed, so the answerer needn't look for the button's window.
        DialogAnswerer answerer([](HWND dialog) { SendMessageW(dialog, TDM_CLICK_BUTTON, kConfirmButtonId, 0); });
        confirmed = confirm_with(nullptr, kTexts, task_dialog);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(answerer.dialog_title(), kTexts.title);
    }
    EXPECT_TRUE(confirmed);
}

TEST(ConfirmWinTest, CancelOrClosingAnswersFalse) {
    const Library comctl32 = load_system_comctl32();
    const auto task_dialog = comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect");
    ASSERT_NE(task_dialog, nullptr);
    // There are two ways to refuse: the Cancel button and closing the window, which a task dialog
    // also reports as IDCANCEL.
    const DialogAnswerer::Action actions[] = {
        [](HWND dialog) { SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0); },
        [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); },
    };
    for (const auto& action : actions) {
        DialogAnswerer answerer(action);
        EXPECT_FALSE(confirm_with(nullptr, kTexts, task_dialog));
        EXPECT_TRUE(answerer.answered());
    }
}

// A stand-in task dialog that fails the way an unusable comctl32 does.
HRESULT WINAPI failing_task_dialog(const TASKDIALOGCONFIG*, int* pressed, int*, BOOL*) {
    if (pressed != nullptr) *pressed = kConfirmButtonId;  // must not count: the call failed
    return E_FAIL;
}

TEST(ConfirmWinTest, WithoutATaskDialogTheMessageBoxAsks) {
    // Null is the case where the function can't be found, the other the case where it is there but
    // fails. Both must end in the message box.
    for (const TaskDialogIndirectFn task_dialog : {TaskDialogIndirectFn{nullptr}, &failing_task_dialog}) {
        {
            // A message box doesn't know TDM_CLICK_BUTTON, so the answer goes in as the WM_COMMAND
            // that its own button would send.
            DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
            EXPECT_TRUE(confirm_with(nullptr, kTexts, task_dialog));
            ASSERT_TRUE(answerer.answered());
            EXPECT_EQ(answerer.dialog_title(), kTexts.title);
            // A message box has a single text, so the instruction and the content are joined with
            // a blank line between them.
            EXPECT_NE(answerer.dialog_text().find(kTexts.instruction + L"\n\n" + kTexts.content), std::wstring::npos)
                << std::string(answerer.dialog_text().begin(), answerer.dialog_text().end());
        }
        {
            // For failing_task_dialog this also proves that its output is dropped: it names the
            // confirm button, yet the answer must be the message box's Cancel.
            DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
            EXPECT_FALSE(confirm_with(nullptr, kTexts, task_dialog));
            EXPECT_TRUE(answerer.answered());
        }
    }
}

TEST(ConfirmWinTest, PublicCallConvertsTheTexts) {
    DialogAnswerer answerer([](HWND dialog) { SendMessageW(dialog, TDM_CLICK_BUTTON, kConfirmButtonId, 0); });
    // The texts come in as UTF-8: E2 80 9C and E2 80 9D are the curly quotes U+201C and U+201D.
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the "a" of "a.png" is one.
    EXPECT_TRUE(confirm_dialog(nullptr, "Delete \xE2\x80\x9C" "a.png\xE2\x80\x9D?", "Delete this file?",
                               "It goes to the Recycle Bin.", "Delete"));
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(answerer.dialog_title(), L"Delete \u201Ca.png\u201D?");
}

// ---- A question that may end by itself ----------------------------------------------------

SelfEndingQuestion question_with(std::function<bool()> ends_by_itself) {
    SelfEndingQuestion question;
    question.title = "Tavrin Clipboard Manager";
    question.instruction = "The history couldn\u2019t be saved";
    question.content = "If the program quits now, 1 copied text would be lost.";
    // In the message box fallback the first button becomes Retry and the second Cancel. An ID of 0
    // would be ambiguous, since 0 is the answer of a question that ended by itself.
    question.buttons = {{101, "Try Again"}, {102, "Quit Anyway"}};
    question.ends_by_itself = std::move(ends_by_itself);
    return question;
}

TEST(SelfEndingQuestionWinTest, TheButtonPressedIsTheAnswer) {
    const Library comctl32 = load_system_comctl32();
    const auto task_dialog = comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect");
    ASSERT_NE(task_dialog, nullptr);
    for (const int button : {101, 102}) {
        DialogAnswerer answerer([button](HWND dialog) { SendMessageW(dialog, TDM_CLICK_BUTTON, button, 0); });
        // The watch keeps saying false, so only the button can end the question.
        EXPECT_EQ(ask_until_answered_with(nullptr, question_with([] { return false; }), task_dialog), button);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(answerer.dialog_title(), L"Tavrin Clipboard Manager");
    }
}

// The question says which window it is once on screen, on its own thread, and that it has gone.
TEST(SelfEndingQuestionWinTest, ItSaysItsWindowOnScreenAndItsEnd) {
    const Library comctl32 = load_system_comctl32();
    const auto task_dialog = comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect");
    ASSERT_NE(task_dialog, nullptr);
    const DWORD asker = GetCurrentThreadId();
    std::vector<HWND> shown;
    bool on_its_thread = true;
    // Written by the helper thread, hence atomic. The vector and the flag above need no lock as
    // long as the callback runs on the asking thread, which is what this test checks.
    std::atomic<HWND> answered{nullptr};
    SelfEndingQuestion question = question_with([] { return false; });
    question.shown = [&](WindowHandle dialog) {
        on_its_thread = on_its_thread && GetCurrentThreadId() == asker;
        shown.push_back(dialog);
    };
    {
        DialogAnswerer answerer([&](HWND dialog) {
            answered = dialog;
            SendMessageW(dialog, TDM_CLICK_BUTTON, 102, 0);
        });
        EXPECT_EQ(ask_until_answered_with(nullptr, question, task_dialog), 102);
    }
    ASSERT_NE(answered.load(), nullptr);
    // Exactly two reports in this order: the dialog's own handle once it is on screen, then null
    // when it has gone.
    EXPECT_EQ(shown, (std::vector<HWND>{answered.load(), nullptr}));
    EXPECT_TRUE(on_its_thread);
}

// Asked about four times a second, on the dialog's thread, whether it ends: once it does, the
// question closes and answers 0.
TEST(SelfEndingQuestionWinTest, ItEndsByItselfWhenItsWatchSaysSo) {
    const Library comctl32 = load_system_comctl32();
    const auto task_dialog = comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect");
    ASSERT_NE(task_dialog, nullptr);
    const DWORD asker = GetCurrentThreadId();
    int looks = 0;
    bool on_its_thread = true;
    // Leaves the dialog alone, so that only the watch can end it. It is here to tell, through
    // answered(), that a dialog did appear.
    DialogAnswerer answerer([](HWND) {});
    EXPECT_EQ(ask_until_answered_with(nullptr, question_with([&] {
                                          on_its_thread = on_its_thread && GetCurrentThreadId() == asker;
                                          return ++looks == 3;
                                      }),
                                      task_dialog),
              0);
    // The watch said false, false, true. A fourth look would mean that it is still asked after the
    // question has ended.
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(on_its_thread);
    EXPECT_TRUE(answerer.answered());
}

TEST(SelfEndingQuestionWinTest, WithoutATaskDialogTheMessageBoxAsksWithRetryAndCancel) {
    const std::pair<int, int> answers[] = {{IDRETRY, 101}, {IDCANCEL, 102}};
    for (const auto& [command, id] : answers) {
        DialogAnswerer answerer([command](HWND dialog) { PostMessageW(dialog, WM_COMMAND, command, 0); });
        // The watch says true from the start, yet the button's ID is expected: the message box
        // waits for the user and isn't ended by the watch.
        EXPECT_EQ(ask_until_answered_with(nullptr, question_with([] { return true; }), nullptr), id);
        ASSERT_TRUE(answerer.answered());
        // The message box shows its standard button names, so its text has to say what Retry and
        // Cancel stand for.
        EXPECT_NE(answerer.dialog_text().find(L"Retry: Try Again. Cancel: Quit Anyway."), std::wstring::npos)
            << wide_to_utf8(answerer.dialog_text());
    }
}

// ---- The folder chooser -------------------------------------------------------------------

// The chooser is real and modal; a helper thread answers it.
TEST(FolderPickerWinTest, CancellingAnswersNoneAlsoWithAMissingStartFolder) {
    // The first folder doesn't exist and must still lead to a chooser. An early return would also
    // give nullopt, so only answered() tells the two apart.
    for (const wchar_t* start : {L"C:\\no such folder\\at all", L"C:\\windows"}) {
        DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(pick_folder(nullptr, std::filesystem::path(start)), std::nullopt);
        EXPECT_TRUE(answerer.answered()) << "no chooser appeared";
    }
}

// Types a folder into the chooser's name box and presses its OK button, as a user would.
void choose_typed_folder(HWND dialog, const std::wstring& folder) {
    HWND edit = nullptr;
    // Goes through all descendants, not just direct children, and keeps the first visible Edit
    // window. The callback has no captures, so the address of edit travels in param; returning
    // FALSE ends the search.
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
    // SendMessageW returns only after the dialog's thread has taken the text, so the name is in
    // place before OK is handled. OK itself is posted, which spares the helper from waiting while
    // the chooser closes.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST(FolderPickerWinTest, ChosenFolderIsAnsweredAsItsFileSystemPath) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    // The accented letter and the Chinese character would expose a narrow conversion somewhere on
    // the path's way through.
    const std::filesystem::path chosen = std::filesystem::path(temp) / L"Tavrin picker \u00E9 \u6570";
    std::filesystem::create_directories(chosen);
    std::optional<std::filesystem::path> answer;
    {
        DialogAnswerer answerer([&](HWND dialog) { choose_typed_folder(dialog, chosen.native()); });
        answer = pick_folder(nullptr, std::filesystem::path(temp));
        EXPECT_TRUE(answerer.answered());
    }
    // Removed before the asserts, so that a failed one leaves no folder behind. The error code
    // keeps remove from throwing.
    std::error_code ignored;
    std::filesystem::remove(chosen, ignored);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(_wcsicmp(answer->c_str(), chosen.c_str()), 0) << wide_to_utf8(answer->native());
}

TEST(FolderPickerWinTest, CallersOtherComApartmentIsKept) {
    // On a thread of its own, which starts out without COM.
    HRESULT first = E_FAIL;
    HRESULT after = E_FAIL;
    // join() comes before first and after are read, so they need no lock.
    std::thread([&] {
        first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(first)) return;
        {
            DialogAnswerer answerer([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
            EXPECT_EQ(pick_folder(nullptr, {}), std::nullopt);
        }
        // Still the multithreaded apartment: pick_folder ended nothing it didn't start.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE is a success too, and each successful CoInitializeEx needs its own
        // CoUninitialize; the next line pairs with the first one.
        if (SUCCEEDED(after)) CoUninitialize();
        CoUninitialize();
    }).join();
    ASSERT_EQ(first, S_OK);
    // S_FALSE means that COM was still initialised on this thread in the same mode. S_OK would
    // mean that the apartment had been ended, RPC_E_CHANGED_MODE that it had been replaced by
    // another kind.
    EXPECT_EQ(after, S_FALSE);
}

}  // namespace
}  // namespace tavrin::testing
