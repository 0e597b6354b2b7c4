#include "platform/sys/dialogs.hpp"

#include <windows.h>
#include <shobjidl.h>

#include <cwchar>
#include <system_error>

#include "base/handles_com_win.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"

namespace tavrin {

// ---- The confirmation ---------------------------------------------------------------------

void fill_confirm_task_dialog(ConfirmTaskDialog& dialog, HWND owner, const ConfirmTexts& texts) {
    dialog.button = TASKDIALOG_BUTTON{};
    dialog.button.nButtonID = kConfirmButtonId;
    dialog.button.pszButtonText = texts.confirm_label.c_str();

    dialog.config = TASKDIALOGCONFIG{};
    TASKDIALOGCONFIG& c = dialog.config;
    c.cbSize = sizeof(TASKDIALOGCONFIG);
    c.hwndParent = owner;
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    if (owner != nullptr) c.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
    c.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    c.pszWindowTitle = texts.title.c_str();
    c.pszMainInstruction = texts.instruction.c_str();
    c.pszContent = texts.content.c_str();
    c.cButtons = 1;
    c.pButtons = &dialog.button;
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
        if (task_dialog(&dialog.config, &pressed, nullptr, nullptr) == S_OK) return pressed == kConfirmButtonId;
    }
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

void close_dialogs_of_thread(DWORD thread) {
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM) -> BOOL {
            wchar_t name[8] = {};
            if (GetClassNameW(window, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window))
                PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

// ---- The folder chooser -------------------------------------------------------------------

namespace {

void start_in(IFileOpenDialog* dialog, const std::filesystem::path& start) {
    std::error_code ec;
    if (start.empty() || !std::filesystem::is_directory(start, ec)) return;
    ComPtr<IShellItem> folder;
    if (FAILED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.put_void()))) return;
    dialog->SetFolder(folder.get());  // a refusal leaves the dialog where Windows puts it
}

std::optional<std::filesystem::path> chosen_path(IFileOpenDialog* dialog) {
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put())) || !item) return std::nullopt;
    CoTaskMemText name;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.put())) || !name) return std::nullopt;
    std::filesystem::path path(name.get());
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> pick_folder(WindowHandle owner, const std::filesystem::path& start) {
    // Declared first so that COM ends only after the dialog has been released.
    ComApartment com(COINIT_APARTMENTTHREADED);
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.put_void()))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) {
        return std::nullopt;
    }
    start_in(dialog.get(), start);
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled or failed
    return chosen_path(dialog.get());
}

}  // namespace tavrin
