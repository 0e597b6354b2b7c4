#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/fd_posix.hpp"
#include "base/os_error.hpp"

namespace tavrin {

Status<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                     FlushMode mode) {
    FdOwner file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) return err(last_os_error_text());

    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return err(last_os_error_text());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (mode == FlushMode::flush && ::fsync(file.get()) != 0) return err(last_os_error_text());
    if (::close(file.release()) != 0) return err(last_os_error_text());
    return ok_unit;
}

const int kFileExistsCode = EEXIST;

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes, FlushMode mode) {
    CreateOutcome outcome;
    // O_EXCL claims the name in one step (and refuses a link there too).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) {
            outcome.name_taken = true;
        } else {
            outcome.error_text = last_os_error_text();
        }
        return outcome;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            outcome.error_text = n < 0 ? last_os_error_text() : os_error_text(EIO);
            ::close(fd);
            ::unlink(path.c_str());
            return outcome;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if ((mode == FlushMode::flush && ::fsync(fd) != 0) || ::close(fd) != 0) {
        outcome.error_text = last_os_error_text();
        ::unlink(path.c_str());
        return outcome;
    }
    outcome.created = true;
    return outcome;
}

Status<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                 FlushMode mode) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return err(last_os_error_text());
    if (mode == FlushMode::flush) {
        // Make the new directory entry durable too; failing to is not worth an error.
        std::filesystem::path folder = to.parent_path();
        if (folder.empty()) folder = ".";
        FdOwner dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid()) ::fsync(dir.get());
    }
    return ok_unit;
}

Status<std::string> move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                         std::chrono::milliseconds) {
    // link() refuses an existing name, which rename() would replace.
    if (::link(from.c_str(), to.c_str()) != 0) {
        // A folder can't be linked: renameat2 refuses an existing name too (Linux).
        if (errno != EPERM || ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            return err(last_os_error_text());
        return ok_unit;
    }
    if (::unlink(from.c_str()) != 0) {
        const std::string error = last_os_error_text();
        ::unlink(to.c_str());
        return err(error);
    }
    return ok_unit;
}

}  // namespace tavrin
