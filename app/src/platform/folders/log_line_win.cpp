#include "platform/folders/log_line.hpp"

#include <windows.h>

namespace tavrin {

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

bool append_to_file(const std::filesystem::path& file, std::string_view bytes) {
    if (bytes.size() > MAXDWORD) return false;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end. Windows
    // does that in one step; Wine looks up the end and writes separately, so writers also
    // take a byte-range lock (which needs read access; without it the line goes unlocked).
    HANDLE h = open_for_append(file, FILE_READ_DATA);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) h = open_for_append(file, 0);
    if (h == INVALID_HANDLE_VALUE) return false;

    OVERLAPPED lock_at{};
    lock_at.OffsetHigh = kLockOffsetHigh;
    const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock_at) != 0;
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (locked) UnlockFileEx(h, 0, 1, 0, &lock_at);
    CloseHandle(h);
    return ok;
}

}  // namespace tavrin
