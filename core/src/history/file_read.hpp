// Reading a whole file of the data folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavrin {

// The file's bytes; none when the file or a folder on its path does not exist;
// otherwise the system's description of the failure.
Result<std::optional<std::string>, std::string> read_data_file(std::string_view path_utf8);
// The same, without waiting for a file another program holds (for reads that are tried again later).
Result<std::optional<std::string>, std::string> read_data_file_now(std::string_view path_utf8);

}  // namespace tavrin
