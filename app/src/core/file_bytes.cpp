#include "core/file_bytes.hpp"

#include <fstream>

namespace tavrin {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    // istream::read turns the buffer's read failures (a folder, an I/O error) into badbit
    // instead of letting them escape as exceptions.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace tavrin
