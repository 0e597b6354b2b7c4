// What reaches the disk when the preferences are saved: the new file's content is flushed before it
// replaces the old one, so that a power cut leaves the old preferences or the new ones, never an
// empty file. fsync and rename are seen through definitions of their own in this program, which
// the library's calls bind to; they pass every call on to the system.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "state/prefs/prefs.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"

namespace {

struct FileCalls {
    std::mutex lock;
    std::vector<std::string> seen;  // "fsync <path>", "rename <from> -> <to>"
};

FileCalls& file_calls() {
    static FileCalls calls;
    return calls;
}

void note_call(std::string call) {
    FileCalls& calls = file_calls();
    std::lock_guard hold(calls.lock);
    calls.seen.push_back(std::move(call));
}

std::string path_of_descriptor(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
    note_call("fsync " + path_of_descriptor(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    note_call(std::string("rename ") + from + " -> " + to);
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(PrefsDurability, TheNewContentIsOnTheDiskBeforeItReplacesTheFile) {
    testing::ScratchAppFolders folders{"prefs-flush"};
    const fs::path dir = fs::canonical(folders.data());
    const fs::path target = dir / "windows-settings.json";
    {
        std::lock_guard hold(file_calls().lock);
        file_calls().seen.clear();
    }
    Prefs prefs;
    prefs.quick_paste = false;
    ASSERT_TRUE(save_prefs(prefs, dir).ok());
    EXPECT_EQ(load_prefs(dir), prefs);

    std::vector<std::string> seen;
    {
        std::lock_guard hold(file_calls().lock);
        seen = file_calls().seen;
    }
    const std::string temp = (dir / ("windows-settings.json.tmp-" + std::to_string(::getpid()))).string();
    const std::vector<std::string> expected = {"fsync " + temp, "rename " + temp + " -> " + target.string()};
    std::vector<std::string> about_the_file;
    for (const std::string& call : seen)
        if (call.find("windows-settings") != std::string::npos) about_the_file.push_back(call);
    EXPECT_EQ(about_the_file, expected);
}

}  // namespace
}  // namespace tavrin
