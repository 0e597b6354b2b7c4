/*
 * Whole-file reads and writes go through binary streams, so Windows changes no line ending, and
 * each stream closes its file as it leaves scope.
 */
#include "support/files.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tavrin::testing {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool path_exists(const fs::path& path) {
    // With `ec` a failed query returns false instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace tavrin::testing
