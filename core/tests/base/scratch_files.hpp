// Scratch folders and whole-file helpers for the core tests (the history tests build on them).
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "base/process.hpp"
#include "base/text.hpp"

namespace tavrin::testing {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed again at the end.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view leaf = "history") {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for several folders within one process.
        const std::string name = std::string("tavrin-") + std::to_string(current_process_id()) + "-" +
                                 std::to_string(counter++) + "-" + std::string(leaf);
        path_ = fs::temp_directory_path() / path_from_utf8(name);
        // Process ids are reused, so an earlier run that ended abruptly may have left a folder of
        // this name. Both calls throw on failure, so a test doesn't start in a folder that could
        // not be prepared.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        // The overload with an error code doesn't throw for file system errors; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string utf8() const { return path_to_utf8(path_); }
    fs::path operator/(std::string_view name) const { return path_ / path_from_utf8(name); }

private:
    fs::path path_;
};

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps Windows from turning \n into \r\n, so the bytes on disk are those given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string; use path_exists() to tell the two
    // apart.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace tavrin::testing
