// Whole files in one call, for setting up and checking what tests write. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::testing {

// Writes `bytes` as the whole file, making its folders first.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole file; empty when it can't be read.
std::string read_file(const std::filesystem::path& path);

// Whether anything (file or folder) is there; false when that can't be told.
bool path_exists(const std::filesystem::path& path);

}  // namespace tavrin::testing
