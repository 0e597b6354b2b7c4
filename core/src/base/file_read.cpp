#include "base/file_read.hpp"

namespace tavrin {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
}

}  // namespace tavrin
