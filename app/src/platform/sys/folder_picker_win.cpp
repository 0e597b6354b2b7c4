/*
 * Runs the shell's file-open dialog as a folder chooser and turns the answer into a path.
 * pick_folder starts COM, creates the dialog, sets its options and start folder, shows it, and
 * only then reads the result. Failures before or after showing end in nullopt, just as a cancel
 * does, except that a start folder that can't be set is skipped.
 */
#include "platform/sys/folder_picker.hpp"

#include <windows.h>
#include <shobjidl.h>

#include <system_error>

#include "platform/sys/handles_win.hpp"

namespace tavrin {

namespace {

void start_in(IFileOpenDialog* dialog, const std::filesystem::path& start) {
    std::error_code ec;
    // The error_code overload makes a folder that can't be queried count as absent instead of
    // throwing.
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
    // The new flags are added to the dialog's present options, so its defaults stay in force.
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) {
        return std::nullopt;
    }
    start_in(dialog.get(), start);
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled or failed
    return chosen_path(dialog.get());
}

}  // namespace tavrin
