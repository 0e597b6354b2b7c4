/*
 * Wraps two shell services so that the caller gets plain values instead of COM and shell codes.
 * The save dialog is set up step by step, shown, then asked for its result; a failed step or a
 * cancel ends in an empty optional. Deleting goes through the shell's file operation, and the file
 * system is asked afterwards whether the file really went.
 */
#include "preview/preview_actions_win.hpp"

#include <shlobj.h>
#include <shobjidl.h>

#include "base/text.hpp"
#include "sys/handles_win.hpp"

namespace tavrin::preview {

namespace {

// Owns the string GetDisplayName allocates, which the caller must free with CoTaskMemFree.
struct CoTaskString {
    PWSTR s = nullptr;
    ~CoTaskString() {
        if (s) CoTaskMemFree(s);
    }
};

}  // namespace

std::optional<std::filesystem::path> run_save_dialog(HWND owner, const std::vector<FileType>& types,
                                                     const std::filesystem::path& folder, const std::string& name) {
    // Declared before the interface pointers, so it is destroyed after they have been released.
    ComApartment apartment(COINIT_APARTMENTTHREADED);
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                dialog.put_void())) ||
        !dialog)
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return std::nullopt;
    if (FAILED(dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM))) return std::nullopt;
    std::vector<std::wstring> texts;
    for (const FileType& t : types) {
        texts.push_back(utf8_to_wide(t.name));
        texts.push_back(utf8_to_wide(t.pattern));
    }
    // The specs hold pointers into `texts`, so they are built only once it is full; a later
    // push_back could move the strings.
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()))) return std::nullopt;
    // This index counts from 1, so the first type is preselected, the one that also gives the
    // default extension below.
    if (FAILED(dialog->SetFileTypeIndex(1))) return std::nullopt;
    if (!types.empty() && FAILED(dialog->SetDefaultExtension(utf8_to_wide(types.front().extension).c_str())))
        return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a folder that can't be made: the dialog picks one
    if (std::filesystem::is_directory(folder, ec)) {
        ComPtr<IShellItem> item;
        if (FAILED(SHCreateItemFromParsingName(folder.wstring().c_str(), nullptr, IID_IShellItem, item.put_void())) ||
            !item || FAILED(dialog->SetFolder(item.get())))
            return std::nullopt;
    }
    if (FAILED(dialog->SetFileName(utf8_to_wide(name).c_str()))) return std::nullopt;
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // Cancel too
    ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(result.put())) || !result) return std::nullopt;
    CoTaskString chosen;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &chosen.s)) || chosen.s == nullptr) return std::nullopt;
    return std::filesystem::path(chosen.s);
}

Status<std::string> move_to_recycle_bin(const std::filesystem::path& path) {
    std::wstring from = path.wstring();
    // With the terminator c_str() adds, the buffer ends in two nulls; without this one the shell
    // would read on past the name.
    from.push_back(L'\0');  // a list of names, ended by an empty one
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_ALLOWUNDO asks for the Recycle Bin; the other flags keep the shell from showing windows.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = SHFileOperationW(&op);
    // Not there any more: the error code is set for "not found" too, so the type alone decides.
    std::error_code ec;
    const bool gone = std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
    // A zero result isn't enough: an aborted operation or a file still there counts as a failure
    // too.
    if (result == 0 && !op.fAnyOperationsAborted && gone) return ok_unit;
    return err(file_name_text(path) + " couldn't be deleted (error " + std::to_string(result) + ").");
}

}  // namespace tavrin::preview
