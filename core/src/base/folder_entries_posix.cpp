#include "base/folder_entries.hpp"
#include "base/file_read_internal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/atomic_file.hpp"
#include "base/fd_posix.hpp"
#include "base/os_error.hpp"

namespace tavrin {

namespace {

EntryKind kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::link;
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISREG(mode)) return EntryKind::file;
    return EntryKind::other;
}

class Dir {
public:
    explicit Dir(DIR* d) : d_(d) {}
    ~Dir() {
        if (d_ != nullptr) closedir(d_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return d_; }

private:
    DIR* d_;
};

}  // namespace

std::optional<EntryKind> entry_kind(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return kind_of(st.st_mode);
}

Result<std::vector<FolderEntry>, std::string> list_folder(const std::filesystem::path& folder) {
    Dir dir(::opendir(folder.c_str()));
    if (dir.get() == nullptr) return err(last_os_error_text());
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (e == nullptr) {
            if (errno != 0) return err(last_os_error_text());
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        const EntryKind kind = ::fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                   ? kind_of(st.st_mode)
                                   : EntryKind::other;
        entries.push_back({e->d_name, kind});
    }
    return entries;
}

bool remove_file_only(const std::filesystem::path& path) {
    // unlink never follows a link and refuses folders; the check keeps links in place too.
    if (entry_kind(path) != EntryKind::file) return false;
    return ::unlink(path.c_str()) == 0;
}

bool is_plain_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

Result<PlainFileRemoval, int> remove_plain_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return err(errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return PlainFileRemoval::left;
    // A name swapped after the look is still safe: unlink removes that name alone, never what a
    // link leads to nor the bytes of a file that has another name.
    if (::unlink(path.c_str()) != 0) return err(errno);
    return PlainFileRemoval::removed;
}

Result<std::optional<std::string>, UnreadFile> read_plain_file(const std::filesystem::path& path,
                                                               std::uintmax_t max_bytes) {
    int opened = -1;
    do {
        // O_NOFOLLOW: a link at the name is not opened at all; O_NONBLOCK: nor does a pipe hold the open.
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return std::optional<std::string>{};
        if (code == ELOOP) return err(UnreadFile{UnreadFile::Why::not_plain});
        return err(UnreadFile{UnreadFile::Why::failed, 0, os_error_text(code)});
    }
    const FdOwner file(opened);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return err(UnreadFile{UnreadFile::Why::failed, 0, last_os_error_text()});
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return err(UnreadFile{UnreadFile::Why::not_plain});
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes) return err(UnreadFile{UnreadFile::Why::too_big, size});
    return read_fd_capped(file.get(), size, max_bytes);
}

Status<std::string> move_entry_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                          std::chrono::milliseconds hold_wait) {
    // link() and rename() act on a link itself, never on what it leads to.
    return move_file_no_replace(from, to, hold_wait);
}

}  // namespace tavrin
