// Whole small files read in one go, for readers that treat every failure alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavrin {

// The file's bytes, or none when it can't be read for any reason (missing, no access, a folder).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace tavrin
