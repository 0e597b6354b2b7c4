#include "base/file_read.hpp"

#include <limits>

namespace tavrin {

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path) {
    return read_file_if_exists(path, kFileHoldWait);
}

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path,
                                                                    std::chrono::milliseconds hold_wait) {
    auto read = read_file_capped(path, std::numeric_limits<std::uintmax_t>::max(), hold_wait);
    if (!read) return err(std::move(read).error());
    return std::move(read->bytes);
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    auto read = read_file_capped(path, max_bytes);
    if (!read) return std::nullopt;
    return std::move(read->bytes);
}

}  // namespace tavrin
