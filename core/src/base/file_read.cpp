#include "base/file_read.hpp"

#include "base/folder_entries.hpp"

namespace tavrin {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    auto read = read_plain_file(path, max_bytes);
    if (!read || !*read) return std::nullopt;
    return std::move(**read);
}

}  // namespace tavrin
