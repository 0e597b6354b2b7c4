#include "base/folder_entries.hpp"
#include "base/file_read_internal.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/file_read.hpp"
#include "base/handles_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace {

EntryKind kind_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
    return EntryKind::file;
}

// A file or folder opened to read where it is: no access asked for, and a folder opens only with
// backup semantics.
KernelHandle open_for_its_name(const std::filesystem::path& path) {
    return KernelHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Where an open file or folder is: its volume and its path on that volume, through every link on the
// way. (FileNameInfo rather than the final path: Wine answers that only within MAX_PATH.)
struct PlaceOnVolume {
    DWORD volume = 0;
    std::wstring path;
};

std::optional<PlaceOnVolume> place_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(handle, &about)) return std::nullopt;
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t));
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size()))) {
            return PlaceOnVolume{about.dwVolumeSerialNumber,
                                 std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t))};
        }
        if (GetLastError() != ERROR_MORE_DATA) return std::nullopt;
        buffer.resize(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));  // the longest path there is
    }
    return std::nullopt;
}

// Whether the open `file` is the entry `path` names, not what a link there leads to: it must be on
// its folder's volume, at its folder's path and the name. The folder is taken where it leads, so a
// data folder reached through a link or a `subst` drive still matches; the names compare as NTFS
// does, without regard to letter case.
bool is_entry_itself(HANDLE file, const std::filesystem::path& path) {
    const std::optional<PlaceOnVolume> reached = place_of(file);
    if (!reached) return false;
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) parent = L".";
    const KernelHandle folder = open_for_its_name(parent);
    if (!folder.valid()) return false;
    std::optional<PlaceOnVolume> expected = place_of(folder.get());
    if (!expected || expected->volume != reached->volume) return false;
    if (expected->path.empty() || expected->path.back() != L'\\') expected->path += L'\\';
    expected->path += path.filename().native();
    return CompareStringOrdinal(reached->path.c_str(), static_cast<int>(reached->path.size()),
                                expected->path.c_str(), static_cast<int>(expected->path.size()),
                                TRUE) == CSTR_EQUAL;
}

// The entry itself, opened to be moved or deleted: a link as a link, where the system can tell.
KernelHandle open_entry_itself(const std::filesystem::path& path, DWORD access) {
    return KernelHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
}

// Deletes the open entry: its name goes when the last handle on it is closed.
bool delete_open_entry(HANDLE entry) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

}  // namespace

bool is_dot_entry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::optional<std::wstring> final_path_of(void* handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(static_cast<HANDLE>(handle), path.data(),
                                                  static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.assign(n, L'\0');  // n is the size needed, its terminating 0 included
    }
    return std::nullopt;
}

std::optional<std::wstring> final_path_of(const std::filesystem::path& path) {
    const KernelHandle handle = open_for_its_name(path);
    if (!handle.valid()) return std::nullopt;
    return final_path_of(handle.get());
}

std::optional<EntryKind> entry_kind(const std::filesystem::path& path) {
    // GetFileAttributesW reports a link's own attributes, not those of what it leads to.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return kind_of(attributes);
}

Result<std::vector<FolderEntry>, std::string> list_folder(const std::filesystem::path& folder) {
    std::wstring pattern = folder.native();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    std::vector<FolderEntry> entries;
    if (search.get() == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        return err(last_os_error_text());
    }
    do {
        if (is_dot_entry(data.cFileName)) continue;
        entries.push_back({wide_to_utf8(data.cFileName), kind_of(data.dwFileAttributes)});
    } while (FindNextFileW(search.get(), &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) return err(last_os_error_text());
    return entries;
}

bool remove_file_only(const std::filesystem::path& path) {
    // A folder or a link is never opened for deletion at all: held open, a folder couldn't be
    // removed meanwhile by whoever made it.
    if (entry_kind(path) != EntryKind::file) return false;
    // Opened as the entry itself (never what a link leads to) and checked on the handle, so a
    // name swapped for a link after the look above can't redirect the deletion.
    const KernelHandle file = open_entry_itself(path, DELETE | FILE_READ_ATTRIBUTES);
    if (!file.valid()) return false;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)) return false;
    if (kind_of(info.FileAttributes) != EntryKind::file) return false;
    if (!is_entry_itself(file.get(), path)) return false;
    return delete_open_entry(file.get());
}

Result<PlainFileRemoval, int> remove_plain_file(const std::filesystem::path& path) {
    // A folder is never opened for deletion (see remove_file_only).
    const std::optional<EntryKind> kind = entry_kind(path);
    if (kind && *kind != EntryKind::file) return PlainFileRemoval::left;
    // Checked and deleted through the one handle.
    const KernelHandle file = open_entry_itself(path, DELETE | FILE_READ_ATTRIBUTES);
    if (!file.valid()) return err(static_cast<int>(GetLastError()));
    if (!is_plain_file_at(file.get(), path)) return PlainFileRemoval::left;
    if (!delete_open_entry(file.get())) return err(static_cast<int>(GetLastError()));
    return PlainFileRemoval::removed;
}

bool is_plain_file_at(void* handle, const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &about)) return false;
    return kind_of(about.dwFileAttributes) == EntryKind::file && about.nNumberOfLinks == 1 &&
           is_entry_itself(static_cast<HANDLE>(handle), path);
}

bool is_plain_file(const std::filesystem::path& path) {
    const KernelHandle entry = open_entry_itself(path, FILE_READ_ATTRIBUTES);
    return entry.valid() && is_plain_file_at(entry.get(), path);
}

Result<std::optional<std::string>, UnreadFile> read_plain_file(const std::filesystem::path& path,
                                                               std::uintmax_t max_bytes) {
    const auto start = std::chrono::steady_clock::now();
    KernelHandle file;
    for (;;) {
        // The entry itself: a link is opened as the link, and then found not to be a plain file.
        file = open_entry_itself(path, GENERIC_READ | FILE_READ_ATTRIBUTES);
        if (file.valid()) break;
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::optional<std::string>{};
        if (!is_brief_file_hold(code, path) || !wait_out_file_hold(start)) {
            return err(UnreadFile{UnreadFile::Why::failed, 0, os_error_text(static_cast<int>(code))});
        }
    }
    if (!is_plain_file_at(file.get(), path)) return err(UnreadFile{UnreadFile::Why::not_plain});
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return err(UnreadFile{UnreadFile::Why::failed, 0, last_os_error_text()});
    const auto announced = static_cast<std::uint64_t>(size.QuadPart);
    if (announced > max_bytes) return err(UnreadFile{UnreadFile::Why::too_big, announced});
    return read_handle_capped(file.get(), announced, max_bytes);
}

bool rename_open_entry(void* handle, const std::filesystem::path& to, bool replace) {
    const std::wstring& name = to.native();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    return SetFileInformationByHandle(static_cast<HANDLE>(handle), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

Status<std::string> move_entry_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                          std::chrono::milliseconds hold_wait) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Moved through the handle that was checked: a name swapped for a link meanwhile can't
        // redirect the move.
        const KernelHandle entry = open_entry_itself(from, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
        if (entry.valid()) {
            if (!is_entry_itself(entry.get(), from)) return err(std::string(kLeadsElsewhereText));
            if (rename_open_entry(entry.get(), to, false)) return ok_unit;
        }
        const DWORD code = GetLastError();
        if (!is_brief_file_hold(code, from) || !wait_out_file_hold(start, hold_wait)) {
            return err(os_error_text(static_cast<int>(code)));
        }
    }
}

}  // namespace tavrin
