#include "base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_posix.hpp"
#include "base/os_error.hpp"

namespace tavrin {

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path,
                                                                    std::chrono::milliseconds) {
    // POSIX files are not held against reading by other processes: nothing to wait out.
    return read_file_if_exists(path);
}

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path) {
    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return std::optional<std::string>{};
        return err(os_error_text(code));
    }
    FdOwner file(opened);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return err(last_os_error_text());
    if (S_ISDIR(info.st_mode)) return err(os_error_text(EISDIR));
    std::string bytes;
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return err(last_os_error_text());
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(bytes));
}

}  // namespace tavrin
