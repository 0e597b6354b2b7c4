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

namespace {

// GetFullPathNameW: the full path, "." and ".." resolved; none when Windows can't resolve it.
std::optional<std::wstring> full_path_name(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (n == 0 || n >= needed) return std::nullopt;
    full.resize(n);
    return full;
}

}  // namespace

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
    const std::wstring& given = folder.native();
    // "\\?\" hands the rest to the file system untouched: "C:\data." is a folder of its own there,
    // and a path past MAX_PATH is reachable only so. Already absolute, it is used as given.
    if (given.starts_with(L"\\\\?\\")) return folder;
    // "\??\" means the same, but GetFullPathNameW and a name joined to it read a folder "??" on the
    // current drive: the spelling Win32 calls take.
    if (given.starts_with(L"\\??\\")) return std::filesystem::path(L"\\\\?\\" + given.substr(4));
    // Anything else as every Win32 call reads it ("\\.\" keeps its prefix, the rest resolved).
    if (std::optional<std::wstring> full = full_path_name(given)) return std::filesystem::path(std::move(*full));
    return folder;
}

std::string canonical_folder_text(const std::filesystem::path& folder) {
    std::wstring text = absolute_folder(folder).native();
    // One folder reached through a link, a junction or a `subst` drive has one final path: two
    // copies of the program must not run on it under two spellings.
    if (std::optional<std::wstring> final_path = final_path_of(std::filesystem::path(text))) {
        text = std::move(*final_path);
    }
    // A prefixed spelling and the plain one name one folder: one text for both.
    text = plain_local_form(text);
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

// A link is opened as itself where the system can tell one (and then left alone), never followed.
HANDLE open_for_append(const std::filesystem::path& file, DWORD extra_access, DWORD disposition) {
    return CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE | extra_access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

HANDLE open_with_access_at_hand(const std::filesystem::path& file, DWORD disposition) {
    // DELETE lets the holder of the lock move a full log aside; without it (or read access, which
    // the lock needs) the line goes all the same.
    HANDLE h = open_for_append(file, FILE_READ_DATA | DELETE, disposition);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = open_for_append(file, FILE_READ_DATA, disposition);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) h = open_for_append(file, 0, disposition);
    return h;
}

// The log as it is, or made anew when missing: never made at the end of a link that leads nowhere.
HANDLE open_log(const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        HANDLE h = open_with_access_at_hand(file, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return h;
        h = open_with_access_at_hand(file, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

LocalTime local_time_now() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

namespace {

// The file opened for appending, locked when it can be; the lock goes with the handle.
struct AppendHandle {
    KernelHandle file;
    bool locked = false;
    OVERLAPPED lock_at{};

    ~AppendHandle() {
        if (locked) UnlockFileEx(file.get(), 0, 1, 0, &lock_at);
    }
};

// Only a log of the program's own is written and moved: a link there, what one leads to under Wine
// (where it reads as a plain file) and a file with another name too are someone else's.
void open_locked(const std::filesystem::path& file, AppendHandle& out) {
    out.file.reset(open_log(file));
    if (!out.file.valid()) return;
    if (!is_plain_file_at(out.file.get(), file)) {
        out.file.reset();
        return;
    }
    out.lock_at.OffsetHigh = kLockOffsetHigh;
    out.locked = LockFileEx(out.file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &out.lock_at) != 0;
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
        rename_open_entry(handle->file.get(), older_log_path(file), true)) {
        handle = std::make_unique<AppendHandle>();
        open_locked(file, *handle);
        if (!handle->file.valid()) return false;
    }
    DWORD written = 0;
    return WriteFile(handle->file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace tavrin
