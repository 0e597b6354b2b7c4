#include "gui/preview/preview_actions_win.hpp"

#include <shlobj.h>
#include <shobjidl.h>

#include "base/folder_entries.hpp"
#include "base/handles_com_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::gui::preview {

std::optional<std::filesystem::path> run_save_dialog(HWND owner, const std::vector<FileType>& types,
                                                     const std::filesystem::path& folder, const std::string& name) {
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
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()))) return std::nullopt;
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
    CoTaskMemText chosen;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, chosen.put())) || !chosen) return std::nullopt;
    return std::filesystem::path(chosen.get());
}

namespace {

bool is_gone(const std::filesystem::path& path) {
    // Not there any more: the error code is set for "not found" too, so the type alone decides.
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

// The user reads the system's words, when it has some; the code goes to app.log.
std::string cant_delete(const std::filesystem::path& path, long code) {
    const std::string words = system_message(static_cast<std::uint32_t>(code));
    log_line(kAppLog, "couldn't delete " + path_to_utf8(path) + ": " + (words.empty() ? "" : words + " ") + "(error " +
                          std::to_string(code) + ")");
    return file_name_text(path) + " couldn't be deleted" + (words.empty() ? "." : ": " + words);
}

// A name that isn't a plain file of its own is left: deleted, a link would take what it leads to
// with it, under Wine even to the Recycle Bin.
std::string not_deleted(const std::filesystem::path& path) {
    log_line(kAppLog, "didn't delete " + path_to_utf8(path) + ": it is a link or a file with another name too");
    return not_deleted_message(path);
}

// A Win32 error inside an HRESULT reads as the error itself, as SHFileOperationW answers.
long error_number(HRESULT hr) { return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : hr; }

// Told before each item is deleted whether it goes to the Recycle Bin; one that wouldn't, or that
// is no longer a plain file of its own, is refused, which cancels the operation before anything
// happened to the file.
class RecycleOnlySink final : public IFileOperationProgressSink {
public:
    explicit RecycleOnlySink(std::filesystem::path path) : path_(std::move(path)) {}

    bool refused = false;    // the Recycle Bin can't take it
    bool not_plain = false;  // a link or a file with another name stands at the name

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == __uuidof(IFileOperationProgressSink)) {
            *out = static_cast<IFileOperationProgressSink*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the caller's stack for the whole operation.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
        // The operation's last word before the delete, so the latest look there is.
        if (!is_plain_file(path_)) {
            not_plain = true;
            return HRESULT_FROM_WIN32(ERROR_CANCELLED);
        }
        if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0) return S_OK;
        refused = true;
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    std::filesystem::path path_;
};

// The file operation object, which says item by item whether the Recycle Bin takes it. None when
// the system doesn't provide it (Wine answers E_NOTIMPL): the caller then uses the older call.
std::optional<RecycleAnswer> recycle_with_file_operation(HWND owner, const std::filesystem::path& path) {
    ComApartment apartment(COINIT_APARTMENTTHREADED);
    ComPtr<IFileOperation> op;
    if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation, op.put_void())) || !op) {
        return std::nullopt;
    }
    const HRESULT flagged = op->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION | FOF_SILENT |
                                                  FOF_NOERRORUI | FOFX_EARLYFAILURE);
    if (flagged == E_NOTIMPL) return std::nullopt;
    if (FAILED(flagged)) return RecycleAnswer{RecycleAnswer::Kind::Failed, cant_delete(path, error_number(flagged))};
    if (owner != nullptr) op->SetOwnerWindow(owner);
    ComPtr<IShellItem> item;
    const HRESULT found = SHCreateItemFromParsingName(path.wstring().c_str(), nullptr, IID_IShellItem, item.put_void());
    if (FAILED(found) || !item) return RecycleAnswer{RecycleAnswer::Kind::Failed, cant_delete(path, error_number(found))};
    RecycleOnlySink sink(path);
    DWORD cookie = 0;
    const HRESULT advised = op->Advise(&sink, &cookie);
    if (advised == E_NOTIMPL) return std::nullopt;
    // Without the sink nothing would stop a delete for good: refuse rather than risk it.
    if (FAILED(advised)) return RecycleAnswer{RecycleAnswer::Kind::Failed, cant_delete(path, error_number(advised))};
    HRESULT hr = op->DeleteItem(item.get(), nullptr);
    if (SUCCEEDED(hr)) hr = op->PerformOperations();
    op->Unadvise(cookie);
    if (sink.not_plain && !is_gone(path)) return RecycleAnswer{RecycleAnswer::Kind::Failed, not_deleted(path)};
    if (hr == E_NOTIMPL && !sink.refused && !sink.not_plain) return std::nullopt;
    if (sink.refused && !is_gone(path)) return RecycleAnswer{RecycleAnswer::Kind::NotRecyclable, {}};
    BOOL aborted = FALSE;
    op->GetAnyOperationsAborted(&aborted);
    if (SUCCEEDED(hr) && !aborted && is_gone(path)) return RecycleAnswer{RecycleAnswer::Kind::Recycled, {}};
    return RecycleAnswer{RecycleAnswer::Kind::Failed, cant_delete(path, SUCCEEDED(hr) ? 0 : error_number(hr))};
}

// The Windows Shell's older call, asked to warn before it deletes anything for good: without
// FOF_WANTNUKEWARNING it silently deletes what the Recycle Bin can't take.
RecycleAnswer recycle_with_sh_file_operation(HWND owner, const std::filesystem::path& path) {
    std::wstring from = path.wstring();
    from.push_back(L'\0');  // a list of names, ended by an empty one
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    // This call has no word before the delete: the look is the last step before it.
    if (!is_plain_file(path)) return {RecycleAnswer::Kind::Failed, not_deleted(path)};
    const int result = SHFileOperationW(&op);
    const bool gone = is_gone(path);
    if (result == 0 && !op.fAnyOperationsAborted && gone) return {RecycleAnswer::Kind::Recycled, {}};
    if (op.fAnyOperationsAborted && !gone) return {RecycleAnswer::Kind::Kept, {}};
    return {RecycleAnswer::Kind::Failed, cant_delete(path, result)};
}

}  // namespace

std::optional<std::string> not_deletable(const std::filesystem::path& path) {
    if (is_gone(path) || is_plain_file(path)) return std::nullopt;
    return not_deleted(path);
}

RecycleAnswer recycle_file(HWND owner, const std::filesystem::path& path) {
    // Said here rather than by the Windows Shell: Wine's asks whether to delete a missing file for good.
    if (is_gone(path)) return {RecycleAnswer::Kind::Failed, cant_delete(path, ERROR_FILE_NOT_FOUND)};
    if (std::optional<RecycleAnswer> answer = recycle_with_file_operation(owner, path)) return *answer;
    return recycle_with_sh_file_operation(owner, path);
}

Status<std::string> delete_file_for_good(const std::filesystem::path& path) {
    const Result<PlainFileRemoval, int> removed = remove_plain_file(path);
    if (!removed) {
        if (is_gone(path)) return ok_unit;
        return err(cant_delete(path, removed.error()));
    }
    if (*removed == PlainFileRemoval::left) return err(not_deleted(path));
    return ok_unit;
}

}  // namespace tavrin::gui::preview
