#include <windows.h>

#include <algorithm>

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

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

const int kFileExistsCode = ERROR_FILE_EXISTS;

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes) {
    CreateOutcome outcome;
    // CREATE_NEW claims the name in one step: a file made meanwhile by anyone is never replaced.
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            outcome.name_taken = true;
        } else {
            outcome.error_text = os_error_text(static_cast<int>(code));
        }
        return outcome;
    }
    if (!write_all(file.get(), bytes)) {
        outcome.error_text = last_os_error_text();
        file.reset();
        DeleteFileW(path.c_str());
        return outcome;
    }
    outcome.created = true;
    return outcome;
}

Result<std::vector<TimedEntry>, std::string> list_files_with_write_times(const std::filesystem::path& folder) {
    std::wstring pattern = folder.wstring();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return std::vector<TimedEntry>{};
        return err(os_error_text(static_cast<int>(code)));
    }
    std::vector<TimedEntry> entries;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({wide_to_utf8(name), from_file_time(data.ftLastWriteTime)});
    } while (FindNextFileW(find.get(), &data));
    return entries;
}

bool set_last_write_time(const std::filesystem::path& path, std::uint64_t file_time) {
    KernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));  // folders open only so
    if (!file) return false;
    const FILETIME ft = to_file_time(file_time);
    return SetFileTime(file.get(), nullptr, nullptr, &ft) != FALSE;
}

std::uint64_t file_time_now() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return from_file_time(ft);
}

}  // namespace tavrin
