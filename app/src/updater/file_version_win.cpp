/*
 * Reports no version for any path, without opening the file.
 */
#include <windows.h>

#include "base/text.hpp"
#include "updater/download_check.hpp"

namespace tavrin {

std::optional<std::string> read_file_version(const std::filesystem::path& path) {
    (void)path;
    return std::nullopt;
}

}  // namespace tavrin
