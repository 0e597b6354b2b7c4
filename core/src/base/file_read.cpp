#include "base/file_read.hpp"

#include <system_error>

namespace tavrin {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > max_bytes) return std::nullopt;
    std::optional<std::string> bytes = read_file_bytes(path);
    // It may have grown since its size was looked at.
    if (!bytes || bytes->size() > max_bytes) return std::nullopt;
    return bytes;
}

}  // namespace tavrin
