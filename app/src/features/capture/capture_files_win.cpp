/*
 * Lists a folder and reads or sets last-write times with Win32 calls. FILETIME's two 32-bit halves
 * are joined into one 64-bit count for callers and split again for SetFileTime. Names leave the
 * listing as UTF-8.
 */
#include <windows.h>

#include "base/folder_entries.hpp"
#include "base/handles_win.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/capture_files_platform.hpp"

namespace tavrin {

namespace {

std::uint64_t from_file_time(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME to_file_time(std::uint64_t value) {
    FILETIME ft{};
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

}  // namespace

Result<std::vector<TimedEntry>, std::string> list_files_with_write_times(const std::filesystem::path& folder) {
    std::wstring pattern = folder.wstring();
    // The search needs a wildcard: C:\shots becomes C:\shots\*, and a path that already ends in a
    // separator doesn't get a second one.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) {
        const DWORD code = GetLastError();
        // Nothing matched, as in the root of an empty drive, which has no dot entries: an empty
        // list, not an error.
        if (code == ERROR_FILE_NOT_FOUND) return std::vector<TimedEntry>{};
        return err(os_error_text(static_cast<int>(code)));
    }
    std::vector<TimedEntry> entries;
    // The first entry is already in `data` from the opening call, so it is handled before the next
    // one is asked for.
    do {
        if (is_dot_entry(data.cFileName)) continue;
        const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entries.push_back({wide_to_utf8(data.cFileName), from_file_time(data.ftLastWriteTime), size});
    } while (FindNextFileW(find.get(), &data));
    return entries;
}

bool set_last_write_time(const std::filesystem::path& path, std::uint64_t file_time) {
    // Attribute access is enough to set times, and full sharing lets this work while others have
    // the file open.
    KernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));  // folders open only so
    if (!file) return false;
    const FILETIME ft = to_file_time(file_time);
    // The null arguments leave the creation and last-access times unchanged.
    return SetFileTime(file.get(), nullptr, nullptr, &ft) != FALSE;
}

std::uint64_t file_time_now() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return from_file_time(ft);
}

}  // namespace tavrin
