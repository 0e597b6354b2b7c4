#include "history/file_remove.hpp"

#include <system_error>

namespace tavrin {

namespace fs = std::filesystem;

bool remove_file_only(const fs::path& path) {
    std::error_code ec;
    // std::filesystem::remove deletes empty folders too; a folder here is never ours to delete.
    const fs::file_type own = fs::symlink_status(path, ec).type();
    if (ec || own == fs::file_type::not_found || own == fs::file_type::directory) return false;
    if (fs::status(path, ec).type() == fs::file_type::directory) return false;
    return fs::remove(path, ec) && !ec;
}

}  // namespace tavrin
