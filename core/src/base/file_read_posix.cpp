#include "base/file_read.hpp"
#include "base/file_read_internal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_posix.hpp"
#include "base/os_error.hpp"

namespace tavrin {

Result<std::optional<std::string>, UnreadFile> read_fd_capped(int fd, std::uint64_t announced,
                                                              std::uintmax_t max_bytes) {
    return read_open_file_capped(announced, max_bytes, [fd](std::span<char> into) -> Result<std::size_t, std::string> {
        for (;;) {
            const ssize_t n = ::read(fd, into.data(), into.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return err(last_os_error_text());
        }
    });
}

// POSIX files are not held against reading by other processes: nothing to wait out.
Result<std::optional<std::string>, UnreadFile> read_file_capped(const std::filesystem::path& path,
                                                                std::uintmax_t max_bytes, std::chrono::milliseconds) {
    const auto failed = [](std::string text) { return err(UnreadFile{UnreadFile::Why::failed, 0, std::move(text)}); };
    int opened = -1;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return std::optional<std::string>{};
        return failed(os_error_text(code));
    }
    const FdOwner file(opened);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(last_os_error_text());
    if (S_ISDIR(info.st_mode)) return failed(os_error_text(EISDIR));
    const auto size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size > max_bytes) return err(UnreadFile{UnreadFile::Why::too_big, size});
    return read_fd_capped(file.get(), size, max_bytes);
}

}  // namespace tavrin
