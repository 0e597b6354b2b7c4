#include "base/atomic_file.hpp"

#include <windows.h>

#include <algorithm>

#include "base/os_error.hpp"

namespace tavrin {

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool close() {
        if (!valid()) return true;
        const bool closed = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

}  // namespace

Status<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                     FlushMode mode) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return err(last_os_error_text());

    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
            return err(last_os_error_text());
        }
        bytes.remove_prefix(written);
    }
    if (mode == FlushMode::flush && !FlushFileBuffers(file.get())) return err(last_os_error_text());
    if (!file.close()) return err(last_os_error_text());
    return ok_unit;
}

Status<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                 FlushMode mode) {
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    // Write-through only matters when the content itself was flushed.
    if (mode == FlushMode::flush) flags |= MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) return err(last_os_error_text());
    return ok_unit;
}

}  // namespace tavrin
