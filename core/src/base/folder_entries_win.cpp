#include "base/folder_entries.hpp"

#include <windows.h>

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

bool is_dot_entry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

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
    // Opened as the entry itself (never what a link leads to) and checked on the handle, so a
    // name swapped for a link after a check can't redirect the deletion.
    KernelHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return false;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)) return false;
    if (kind_of(info.FileAttributes) != EntryKind::file) return false;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

}  // namespace tavrin
