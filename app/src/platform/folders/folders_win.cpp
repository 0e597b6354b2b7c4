#include "platform/folders/folders.hpp"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "base/dyn_calls_win.hpp"
#include "base/folder_entries.hpp"
#include "base/handles_win.hpp"
#include "base/text.hpp"

namespace tavrin {

// ---- Folders ------------------------------------------------------------------------------

std::filesystem::path user_temp_folder() {
    // Older systems have only GetTempPathW.
    const dyn::GetTempPath2WFn get_temp_path2 = dyn::get_temp_path2();
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 2, buffer)
                                              : GetTempPathW(MAX_PATH + 2, buffer);
    if (n == 0 || n > MAX_PATH + 1) return {};
    return std::filesystem::path(std::wstring(buffer, n));
}

std::string canonical_folder_text(const std::filesystem::path& folder) {
    std::wstring text = folder.native();
    // Resolves relative forms, "/" and the "." and ".." segments.
    const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring full(needed, L'\0');
        const DWORD n = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
        if (n > 0 && n < needed) text.assign(full.data(), n);
    }
    // One folder reached through a link, a junction or a `subst` drive has one final path: two
    // copies of the program must not run on it under two spellings.
    if (std::optional<std::wstring> final_path = final_path_of(std::filesystem::path(text))) text = std::move(*final_path);
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        text.replace(0, 8, L"\\\\");
    } else if (text.rfind(L"\\\\?\\", 0) == 0) {
        text.erase(0, 4);
    }
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    // A drive's root keeps its separator ("C:" alone would mean that drive's current folder).
    const std::size_t keep = text.size() >= 3 && text[1] == L':' ? 3 : 1;
    while (text.size() > keep && text.back() == L'\\') text.pop_back();
    // NTFS compares names by upper-casing each UTF-16 unit alone; the invariant simple mapping does the same.
    if (!text.empty()) {
        std::wstring upper(text.size(), L'\0');
        const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                    upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
        if (n == static_cast<int>(text.size())) text = std::move(upper);
    }
    return wide_to_utf8(text);
}

// ---- Log lines ----------------------------------------------------------------------------

namespace {

// A byte far beyond any log's end: locking it serialises writers without blocking readers.
constexpr DWORD kLockOffsetHigh = 0x40000000;

HANDLE open_for_append(const std::filesystem::path& file, DWORD extra_access) {
    return CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE | extra_access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

LocalTime local_time_now() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

namespace {

// Renames the open file itself (not whatever has its name by now) to `to`, replacing a file there.
bool rename_open_file(HANDLE h, const std::filesystem::path& to) {
    const std::wstring& name = to.native();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

// The file opened for appending, locked when it can be; the lock goes with the handle.
struct AppendHandle {
    KernelHandle file;
    bool locked = false;
    OVERLAPPED lock_at{};

    ~AppendHandle() {
        if (locked) UnlockFileEx(file.get(), 0, 1, 0, &lock_at);
    }
};

void open_locked(const std::filesystem::path& file, AppendHandle& out) {
    // DELETE lets the holder of the lock move a full log aside; without it (or read access, which
    // the lock needs) the line goes all the same.
    HANDLE h = open_for_append(file, FILE_READ_DATA | DELETE);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) h = open_for_append(file, FILE_READ_DATA);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) h = open_for_append(file, 0);
    out.file.reset(h);
    if (!out.file.valid()) return;
    out.lock_at.OffsetHigh = kLockOffsetHigh;
    out.locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &out.lock_at) != 0;
}

}  // namespace

bool append_to_file(const std::filesystem::path& file, std::string_view bytes, std::uint64_t limit) {
    if (bytes.size() > MAXDWORD) return false;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end. Windows
    // does that in one step; Wine looks up the end and writes separately, so writers also
    // take a byte-range lock (which needs read access; without it the line goes unlocked).
    auto handle = std::make_unique<AppendHandle>();
    open_locked(file, *handle);
    if (!handle->file.valid()) return false;
    LARGE_INTEGER size{};
    // Checked under the lock on the file this writer holds: one that another writer moved aside
    // meanwhile is moved again onto its own name, and the line goes to the new file all the same.
    if (handle->locked && GetFileSizeEx(handle->file.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) >= limit &&
        rename_open_file(handle->file.get(), older_log_path(file))) {
        handle = std::make_unique<AppendHandle>();
        open_locked(file, *handle);
        if (!handle->file.valid()) return false;
    }
    DWORD written = 0;
    return WriteFile(handle->file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace tavrin
