#include "base/file_read.hpp"
#include "base/file_read_internal.hpp"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "base/dyn_calls_win.hpp"
#include "base/handles_win.hpp"
#include "base/os_error.hpp"

namespace tavrin {

namespace {

constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

// Win32 folds "delete pending" into access denied; the thread's last NT status still tells them apart.
bool last_status_is_delete_pending() {
    const auto get_status = dyn::rtl_get_last_nt_status();
    return get_status != nullptr && get_status() == kStatusDeletePending;
}

}  // namespace

bool is_brief_file_hold(unsigned long code, const std::filesystem::path& path) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    if (last_status_is_delete_pending()) return true;
    // A file waiting to be deleted hides even its attributes.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD why = GetLastError();
        return why == ERROR_ACCESS_DENIED || why == ERROR_DELETE_PENDING;
    }
    // A folder or a read-only file stays what it is, however long we wait.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    // Moving onto a file that another process holds without delete sharing is refused as access
    // denied; asking for delete access ourselves tells that apart from a real denial.
    const HANDLE probe = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool wait_out_file_hold(std::chrono::steady_clock::time_point start, std::chrono::milliseconds limit) {
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= limit) return false;
    // Short steps first: most holds (an indexer's read) last a few milliseconds.
    const auto step = waited < std::chrono::milliseconds(100) ? std::chrono::milliseconds(10)
                                                              : std::chrono::milliseconds(50);
    std::this_thread::sleep_for(step);
    return true;
}

Result<std::optional<std::string>, UnreadFile> read_handle_capped(void* handle, std::uint64_t announced,
                                                                  std::uintmax_t max_bytes) {
    return read_open_file_capped(announced, max_bytes, [handle](std::span<char> into) -> Result<std::size_t, std::string> {
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1 << 20));
        if (!ReadFile(static_cast<HANDLE>(handle), into.data(), want, &n, nullptr)) return err(last_os_error_text());
        return static_cast<std::size_t>(n);
    });
}

Result<std::optional<std::string>, UnreadFile> read_file_capped(const std::filesystem::path& path,
                                                                std::uintmax_t max_bytes,
                                                                std::chrono::milliseconds hold_wait) {
    const auto start = std::chrono::steady_clock::now();
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (;;) {
        opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::optional<std::string>{};
        if (!is_brief_file_hold(code, path) || !wait_out_file_hold(start, hold_wait)) {
            return err(UnreadFile{UnreadFile::Why::failed, 0, os_error_text(static_cast<int>(code))});
        }
    }
    const KernelHandle file(opened);
    // A size that can't be had only costs the read its first guess.
    LARGE_INTEGER size{};
    const auto announced = GetFileSizeEx(file.get(), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    if (announced > max_bytes) return err(UnreadFile{UnreadFile::Why::too_big, announced});
    return read_handle_capped(file.get(), announced, max_bytes);
}

}  // namespace tavrin
