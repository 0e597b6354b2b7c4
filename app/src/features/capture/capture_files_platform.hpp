// The file-system steps of capture files that differ between Windows and the host build.
// Internal to capture_files.cpp and its tests; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavrin {

struct TimedEntry {
    std::string name;            // UTF-8, last component
    std::uint64_t last_write = 0;  // Windows file time
    std::uint64_t size = 0;        // bytes
};

// The folder's entries (without "." and "..") with their last-write times from the listing.
Result<std::vector<TimedEntry>, std::string> list_files_with_write_times(const std::filesystem::path& folder);

// Sets a file's last-write time (tests make old captures with it).
bool set_last_write_time(const std::filesystem::path& path, std::uint64_t file_time);

}  // namespace tavrin
