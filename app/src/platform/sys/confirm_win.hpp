// The confirmation dialog's parts, so that each can be checked without a person at the screen.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "platform/sys/handles_win.hpp"

namespace tavrin {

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

}  // namespace tavrin
