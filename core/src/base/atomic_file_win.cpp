#include "base/atomic_file.hpp"

#include <windows.h>

#include <algorithm>

#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/handles_win.hpp"
#include "base/os_error.hpp"

namespace tavrin {

namespace {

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

Status<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                     FlushMode mode) {
    const auto start = std::chrono::steady_clock::now();
    HANDLE created = INVALID_HANDLE_VALUE;
    for (;;) {
        created = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        if (!is_brief_file_hold(code, path) || !wait_out_file_hold(start)) {
            return err(os_error_text(static_cast<int>(code)));
        }
    }
    KernelHandle file(created);

    if (!write_all(file.get(), bytes)) return err(last_os_error_text());
    if (mode == FlushMode::flush && !FlushFileBuffers(file.get())) return err(last_os_error_text());
    // A failed close is a failed write.
    if (CloseHandle(file.release()) == 0) return err(last_os_error_text());
    return ok_unit;
}

const int kFileExistsCode = ERROR_FILE_EXISTS;

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes, FlushMode mode) {
    CreateOutcome outcome;
    // CREATE_NEW claims the name in one step: a file made meanwhile by anyone is never replaced,
    // and a link there (a dangling one too) is never followed.
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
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
    if (!write_all(file.get(), bytes) || (mode == FlushMode::flush && !FlushFileBuffers(file.get()))) {
        outcome.error_text = last_os_error_text();
        // Deleted through the handle: the file this call made, whatever has its name by now.
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
        return outcome;
    }
    // A failed close is a failed write.
    if (CloseHandle(file.release()) == 0) {
        outcome.error_text = last_os_error_text();
        (void)remove_file_only(path);
        return outcome;
    }
    outcome.created = true;
    return outcome;
}

Status<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                 FlushMode mode) {
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    // Write-through only matters when the content itself was flushed.
    if (mode == FlushMode::flush) flags |= MOVEFILE_WRITE_THROUGH;
    const auto start = std::chrono::steady_clock::now();
    while (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
        // Either side may be held for a moment by another process that opened it without sharing.
        const DWORD code = GetLastError();
        if ((!is_brief_file_hold(code, to) && !is_brief_file_hold(code, from)) || !wait_out_file_hold(start)) {
            return err(os_error_text(static_cast<int>(code)));
        }
    }
    return ok_unit;
}

Status<std::string> move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                         std::chrono::milliseconds hold_wait) {
    const auto start = std::chrono::steady_clock::now();
    while (!MoveFileExW(from.c_str(), to.c_str(), 0)) {
        const DWORD code = GetLastError();
        if (!is_brief_file_hold(code, from) || !wait_out_file_hold(start, hold_wait)) {
            return err(os_error_text(static_cast<int>(code)));
        }
    }
    return ok_unit;
}

}  // namespace tavrin
