/*
 * Shows the modal dialogs and turns their outcomes into plain values. The confirmation and the
 * self-ending question both take TaskDialogIndirect from a comctl32 loaded for the length of the
 * call, and use a message box if it is missing or fails. The question also runs a callback, which
 * shares a QuestionRun on the caller's stack to tell a timed end from a real click. The folder
 * chooser works through COM, and every failure on its way becomes an empty result.
 */
#include "platform/sys/dialogs.hpp"

#include <windows.h>
#include <shobjidl.h>

#include <cwchar>
#include <string>
#include <system_error>
#include <vector>

#include "base/handles_com_win.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"

namespace tavrin {

// ---- The confirmation ---------------------------------------------------------------------

void fill_confirm_task_dialog(ConfirmTaskDialog& dialog, HWND owner, const ConfirmTexts& texts) {
    // Both structures are reset first, so a reused `dialog` carries nothing over from an earlier
    // fill.
    dialog.button = TASKDIALOG_BUTTON{};
    dialog.button.nButtonID = kConfirmButtonId;
    dialog.button.pszButtonText = texts.confirm_label.c_str();

    dialog.config = TASKDIALOGCONFIG{};
    TASKDIALOGCONFIG& c = dialog.config;
    c.cbSize = sizeof(TASKDIALOGCONFIG);
    c.hwndParent = owner;
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    // The flag is set only with an owner, since there is otherwise no window to be placed against.
    if (owner != nullptr) c.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
    c.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    c.pszWindowTitle = texts.title.c_str();
    c.pszMainInstruction = texts.instruction.c_str();
    c.pszContent = texts.content.c_str();
    c.cButtons = 1;
    // This address lies inside `dialog`, which therefore has to stay in place until the task
    // dialog returns.
    c.pButtons = &dialog.button;
    // Makes Cancel the button that Enter presses, so a hasty keystroke confirms nothing.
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
        // `pressed` counts only with S_OK. Any other result goes on to the message box, so the
        // user is still asked.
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
            // "#32770" is the window class of standard dialogs. Its 6 characters and the
            // terminator fit in 8; a longer class name is cut to 7 characters and so can't match
            // by accident. Hidden windows are passed over.
            wchar_t name[8] = {};
            if (GetClassNameW(window, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window))
                PostMessageW(window, WM_CLOSE, 0, 0);
            // TRUE continues the enumeration, so several open dialogs on the thread are all
            // reached.
            return TRUE;
        },
        0);
}

// ---- A question that may end by itself ----------------------------------------------------

namespace {

// State shared between ask_until_answered_with and its callback. It borrows the question, which
// must outlive the dialog.
struct QuestionRun {
    const SelfEndingQuestion* question = nullptr;
    bool ended_by_itself = false;
};

// Receives the task dialog's notifications, with `data` carrying the QuestionRun set as
// lpCallbackData. `shown` and `ends_by_itself` may both be empty, so each is tested before it is
// called.
HRESULT CALLBACK question_callback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    auto* run = reinterpret_cast<QuestionRun*>(data);
    if (notification == TDN_CREATED) {
        // Asked as the program ends, with no window of its own on screen: in front, where it is seen.
        SetForegroundWindow(dialog);
        if (run->question->shown) run->question->shown(dialog);
    } else if (notification == TDN_DESTROYED) {
        if (run->question->shown) run->question->shown(nullptr);
    } else if (notification == TDN_TIMER && !run->ended_by_itself && run->question->ends_by_itself &&
               run->question->ends_by_itself()) {
        // Set before the click is posted, because the dialog will then report the first button as
        // pressed; only this flag shows that nobody chose it. It also stops later timer ticks from
        // asking again or posting a second click.
        run->ended_by_itself = true;
        // A button of its own is the way a task dialog is closed from its callback.
        PostMessageW(dialog, TDM_CLICK_BUTTON, static_cast<WPARAM>(run->question->buttons.front().id), 0);
    }
    // For a button click S_OK lets the dialog close; S_FALSE would keep it open.
    return S_OK;
}

}  // namespace

int ask_until_answered_with(HWND owner, const SelfEndingQuestion& question, TaskDialogIndirectFn task_dialog) {
    // The message box needs a label for both Retry and Cancel, and the callback needs a first
    // button to click, so fewer than two counts as not shown.
    if (question.buttons.size() < 2) return -1;
    const std::wstring title = utf8_to_wide(question.title);
    if (task_dialog != nullptr) {
        const std::wstring instruction = utf8_to_wide(question.instruction);
        const std::wstring content = utf8_to_wide(question.content);
        std::vector<std::wstring> labels;
        std::vector<TASKDIALOG_BUTTON> buttons;
        // All labels are stored before any c_str() is taken. In a single loop a growing vector
        // could move its strings, leaving earlier button pointers dangling.
        for (const QuestionButton& button : question.buttons) labels.push_back(utf8_to_wide(button.label));
        for (std::size_t i = 0; i < question.buttons.size(); ++i)
            buttons.push_back(TASKDIALOG_BUTTON{question.buttons[i].id, labels[i].c_str()});
        QuestionRun run{&question, false};
        TASKDIALOGCONFIG c{};
        c.cbSize = sizeof(TASKDIALOGCONFIG);
        c.hwndParent = owner;
        // Cancellation is not allowed here and no common button is added, so Esc can't dismiss the
        // question. The timer flag is what makes TDN_TIMER arrive.
        c.dwFlags = TDF_CALLBACK_TIMER;
        if (owner != nullptr) c.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
        c.pszWindowTitle = title.c_str();
        c.pszMainIcon = TD_WARNING_ICON;
        c.pszMainInstruction = instruction.c_str();
        c.pszContent = content.c_str();
        c.cButtons = static_cast<UINT>(buttons.size());
        c.pButtons = buttons.data();
        c.nDefaultButton = question.buttons.front().id;
        c.pfCallback = question_callback;
        // A pointer to a local is enough because the call returns only once the dialog has closed.
        c.lpCallbackData = reinterpret_cast<LONG_PTR>(&run);
        int pressed = 0;
        // A timed end gives 0 even though `pressed` then holds the first button's id. With ids 101
        // and 102, a real click on the second gives 102.
        if (task_dialog(&c, &pressed, nullptr, nullptr) == S_OK) return run.ended_by_itself ? 0 : pressed;
    }
    const std::wstring text = utf8_to_wide(question_message_text(question));
    // Retry and Cancel are mapped back to the question's own ids, so callers need not know which
    // dialog was used. A failed MessageBoxW returns 0 and ends in the default case as -1.
    switch (MessageBoxW(owner, text.c_str(), title.c_str(), MB_RETRYCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST)) {
        case IDRETRY: return question.buttons[0].id;
        case IDCANCEL: return question.buttons[1].id;
        default: return -1;
    }
}

int ask_until_answered(WindowHandle owner, const SelfEndingQuestion& question) {
    // Held until the dialog has closed, then released with the call.
    const Library comctl32 = load_system_comctl32();
    return ask_until_answered_with(owner, question, comctl32.function<TaskDialogIndirectFn>("TaskDialogIndirect"));
}

// ---- The folder chooser -------------------------------------------------------------------

namespace {

// Sets the opening folder as a convenience only: each failure returns quietly and the chooser
// still opens.
void start_in(IFileOpenDialog* dialog, const std::filesystem::path& start) {
    std::error_code ec;
    // The error_code overload reports an unreachable path as false instead of throwing.
    if (start.empty() || !std::filesystem::is_directory(start, ec)) return;
    ComPtr<IShellItem> folder;
    if (FAILED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.put_void()))) return;
    dialog->SetFolder(folder.get());  // a refusal leaves the dialog where Windows puts it
}

// Reads the selection, which exists only after Show has succeeded. Asking for SIGDN_FILESYSPATH
// fails for an item with no file-system path, and that too gives none.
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
    // The new flags are added to the dialog's current options, since SetOptions alone would
    // replace its defaults.
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) {
        return std::nullopt;
    }
    // The folder must be set before Show, which blocks until the user is done.
    start_in(dialog.get(), start);
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled or failed
    return chosen_path(dialog.get());
}

}  // namespace tavrin
