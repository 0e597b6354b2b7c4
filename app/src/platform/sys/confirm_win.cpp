/*
 * Asks for confirmation through a task dialog and falls back to a message box when that function
 * is absent or fails. confirm_dialog converts the texts to UTF-16 and looks the function up at run
 * time; confirm_with makes the choice and reduces either answer to a bool.
 */
#include "platform/sys/confirm.hpp"

#include "base/text.hpp"
#include "platform/sys/confirm_win.hpp"

namespace tavrin {

void fill_confirm_task_dialog(ConfirmTaskDialog& dialog, HWND owner, const ConfirmTexts& texts) {
    dialog.button = TASKDIALOG_BUTTON{};
    dialog.button.nButtonID = kConfirmButtonId;
    dialog.button.pszButtonText = texts.confirm_label.c_str();

    dialog.config = TASKDIALOGCONFIG{};
    TASKDIALOGCONFIG& c = dialog.config;
    c.cbSize = sizeof(TASKDIALOGCONFIG);
    c.hwndParent = owner;
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    // Positioning relative to a window makes sense only with an owner; without one the flag is
    // left out.
    if (owner != nullptr) c.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
    c.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    c.pszWindowTitle = texts.title.c_str();
    c.pszMainInstruction = texts.instruction.c_str();
    c.pszContent = texts.content.c_str();
    c.cButtons = 1;
    // Points into `dialog` itself, so a copied ConfirmTaskDialog would still refer to the first
    // one's button.
    c.pButtons = &dialog.button;
    // Enter pressed straight after opening cancels, so the action needs a deliberate choice.
    c.nDefaultButton = IDCANCEL;
}

Library load_system_comctl32() {
    return Library(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

bool confirm_with(HWND owner, const ConfirmTexts& texts, TaskDialogIndirectFn task_dialog) {
    if (task_dialog != nullptr) {
        ConfirmTaskDialog dialog;
        fill_confirm_task_dialog(dialog, owner, texts);
        int pressed = 0;
        // Cancel, Esc and closing report IDCANCEL, which differs from kConfirmButtonId and so
        // gives false. A result other than S_OK means no usable answer, and the message box asks
        // instead.
        if (task_dialog(&dialog.config, &pressed, nullptr, nullptr) == S_OK) return pressed == kConfirmButtonId;
    }
    // confirm_message_text works on UTF-8, hence the conversion there and back.
    const std::wstring text =
        utf8_to_wide(confirm_message_text(wide_to_utf8(texts.instruction), wide_to_utf8(texts.content)));
    return MessageBoxW(owner, text.c_str(), texts.title.c_str(), kConfirmMessageBoxStyle) == IDOK;
}

bool confirm_dialog(WindowHandle owner, const std::string& title, const std::string& instruction,
                    const std::string& content, const std::string& confirm_label) {
    const ConfirmTexts texts{utf8_to_wide(title), utf8_to_wide(instruction), utf8_to_wide(content),
                             utf8_to_wide(confirm_label)};
    // Held until the dialog has closed, then released with the call.
    const Library comctl32 = load_system_comctl32();
    return confirm_with(owner, texts, comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect"));
}

}  // namespace tavrin
