#include "base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_posix.hpp"
#include "base/os_error.hpp"

namespace tavrin {

// POSIX files are not held against reading by other processes: nothing to wait out.
Result<CappedFile, std::string> read_file_capped(const std::filesystem::path& path, std::uintmax_t max_bytes,
                                                 std::chrono::milliseconds) {
    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return CappedFile{};
        return err(os_error_text(code));
    }
    FdOwner file(opened);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return err(last_os_error_text());
    if (S_ISDIR(info.st_mode)) return err(os_error_text(EISDIR));
    std::string bytes;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        if (size > max_bytes) return CappedFile{std::nullopt, size};
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return err(last_os_error_text());
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > max_bytes) return CappedFile{std::nullopt, bytes.size()};
    }
    return CappedFile{std::move(bytes), 0};
}

}  // namespace tavrin
