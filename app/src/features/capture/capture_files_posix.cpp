/*
 * Lists a folder and reads or sets last-write times with POSIX calls, keeping times as Windows
 * file time, a count of 100-nanosecond units since 1601. Two helpers convert between that count
 * and timespec. Listing and the clock use one direction, setting a time the other.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "base/os_error.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/capture_files_platform.hpp"

namespace tavrin {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochAsFileTime = 116'444'736'000'000'000;

std::uint64_t file_time_of(const timespec& t) {
    const auto units = static_cast<std::int64_t>(t.tv_sec) * 10'000'000 + t.tv_nsec / 100;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(kUnixEpochAsFileTime) + units);
}

timespec timespec_of(std::uint64_t file_time) {
    const auto units = static_cast<std::int64_t>(file_time) - static_cast<std::int64_t>(kUnixEpochAsFileTime);
    timespec t{};
    t.tv_sec = static_cast<time_t>(units / 10'000'000);
    t.tv_nsec = static_cast<long>((units % 10'000'000) * 100);
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder, which
    // tv_nsec can't hold. One unit before the epoch gives 0 s and -100 ns, which becomes -1 s and
    // 999,999,900 ns.
    if (t.tv_nsec < 0) {
        t.tv_nsec += 1'000'000'000;
        --t.tv_sec;
    }
    return t;
}

struct DirClose {
    void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

Result<std::vector<TimedEntry>, std::string> list_files_with_write_times(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir) return err(last_os_error_text());
    std::vector<TimedEntry> entries;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // A symbolic link reports its own time and size, not its target's. An entry that can't be
        // examined, such as one deleted since readdir, is left out and the listing goes on.
        if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back({name, file_time_of(st.st_mtim), static_cast<std::uint64_t>(st.st_size)});
    }
    return entries;
}

bool set_last_write_time(const std::filesystem::path& path, std::uint64_t file_time) {
    // The first element is the access time, which UTIME_OMIT leaves as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, timespec_of(file_time)};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::uint64_t file_time_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return file_time_of(now);
}

}  // namespace tavrin
