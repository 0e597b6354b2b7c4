#include "platform/folders/folders.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "base/env.hpp"

namespace tavrin {

// ---- Folders ------------------------------------------------------------------------------

std::filesystem::path user_temp_folder() {
    if (auto tmpdir = env_path("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
    return "/tmp";
}

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder, ec);
    return ec ? folder : full;
}

std::string canonical_folder_text(const std::filesystem::path& folder) {
    std::error_code ec;
    // An existing folder by its path through every link; another one as spelled, made absolute.
    std::filesystem::path full = std::filesystem::canonical(folder, ec);
    if (ec) full = absolute_folder(folder);
    std::string text = full.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// ---- Log lines ----------------------------------------------------------------------------

LocalTime local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {

// Only a log of the program's own is written and moved: never through a link (O_NOFOLLOW), and
// never into a file with another name too.
int open_own_log(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool append_to_file(const std::filesystem::path& file, std::string_view bytes, std::uint64_t limit) {
    // O_APPEND makes the seek to the end and the write one step, so lines never mix.
    int fd = open_own_log(file);
    if (fd < 0) return false;
    // Under the lock, and only while the name still leads to the file this writer holds: a log
    // that another writer moved aside meanwhile isn't moved again over the older one.
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    struct stat held {};
    struct stat named {};
    if (locked && ::fstat(fd, &held) == 0 && static_cast<std::uint64_t>(held.st_size) >= limit &&
        ::lstat(file.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
        ::rename(file.c_str(), older_log_path(file).c_str()) == 0) {
        ::close(fd);
        fd = open_own_log(file);
        if (fd < 0) return false;
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

}  // namespace tavrin
