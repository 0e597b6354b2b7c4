// Windows' modal dialogs: a yes/no question before something that can't be undone (deleting a
// capture, clearing the history), a question that may end by itself (what can't be saved before the
// program ends) and the folder chooser. Each returns after the user has answered.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include "base/handles_win.hpp"
#endif

struct HWND__;

namespace tavrin {

// The owner window of a dialog, without pulling <windows.h> into every caller: this is the same
// type as HWND (windows.h declares HWND as a pointer to `struct HWND__`).
using WindowHandle = HWND__*;

// ---- The confirmation ---------------------------------------------------------------------
// A task dialog with one confirming button and Cancel, or a message box.

// The id of the confirming button in the task dialog.
inline constexpr int kConfirmButtonId = 100;

// The message box's text when there is no task dialog: the instruction, an empty line, the content.
std::string confirm_message_text(std::string_view instruction, std::string_view content);

// True when the user pressed the confirming button (or OK in the message box); Cancel, Esc and
// closing the dialog answer false. (Windows only.)
bool confirm_dialog(WindowHandle owner, const std::string& title, const std::string& instruction,
                    const std::string& content, const std::string& confirm_label);

#ifdef _WIN32
// The confirmation's parts, so that each can be checked without a person at the screen.

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

struct ConfirmTexts {
    std::wstring title;
    std::wstring instruction;
    std::wstring content;
    std::wstring confirm_label;
};

// A TASKDIALOGCONFIG with its one custom button; `config` points into `button` and the texts,
// so neither may move or change while it is used.
struct ConfirmTaskDialog {
    TASKDIALOG_BUTTON button{};
    TASKDIALOGCONFIG config{};
};
void fill_confirm_task_dialog(ConfirmTaskDialog& dialog, HWND owner, const ConfirmTexts& texts);

// The message box style of the fallback.
inline constexpr UINT kConfirmMessageBoxStyle = MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;

// comctl32.dll from the system folder only (a copy beside the program or in the current folder is
// never loaded); version 6 where the program's manifest asks for it.
Library load_system_comctl32();

// The dialog with a given TaskDialogIndirect (none: straight to the message box).
bool confirm_with(HWND owner, const ConfirmTexts& texts, TaskDialogIndirectFn task_dialog);

// Asks every dialog the thread shows (a question, a message box, a file or folder chooser) to close
// as its Cancel does. The close is posted: a dialog ends once its thread's loop takes it, so a call
// on the dialog's own thread takes effect after the caller has returned to that loop.
void close_dialogs_of_thread(DWORD thread);
#endif

// ---- A question that may end by itself ----------------------------------------------------
// A task dialog with buttons of its own and no Cancel; while it is open `ends_by_itself` is asked
// about four times a second, on the dialog's thread, and ends it when true. Without a task dialog a
// message box asks with Retry (the first button) and Cancel (the second), and can't end by itself.

struct QuestionButton {
    int id = 0;  // above 100, so that no id of the dialog's own is taken
    std::string label;
};

struct SelfEndingQuestion {
    std::string title;
    std::string instruction;
    std::string content;
    std::vector<QuestionButton> buttons;  // two; the first is the default
    std::function<bool()> ends_by_itself;
    // On the dialog's thread: the task dialog once it is on screen, and null as it goes (the message
    // box tells nothing).
    std::function<void(WindowHandle dialog)> shown;
};

// The message box's text when there is no task dialog: the instruction, the content, and what its
// Retry and Cancel stand for.
std::string question_message_text(const SelfEndingQuestion& question);

// The id of the button pressed, 0 when the question ended by itself, -1 when it couldn't be shown.
// (Windows only.)
int ask_until_answered(WindowHandle owner, const SelfEndingQuestion& question);

#ifdef _WIN32
// The question with a given TaskDialogIndirect (none: straight to the message box).
int ask_until_answered_with(HWND owner, const SelfEndingQuestion& question, TaskDialogIndirectFn task_dialog);
#endif

// ---- The folder chooser -------------------------------------------------------------------

// Shows the chooser for file-system folders, opened in `start` when that folder exists (else
// where Windows chooses). None when the user cancels or the dialog can't be made or shown.
// (Windows only.)
std::optional<std::filesystem::path> pick_folder(WindowHandle owner, const std::filesystem::path& start);

}  // namespace tavrin
