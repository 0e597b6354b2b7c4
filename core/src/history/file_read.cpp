#include "history/file_read.hpp"

#include "base/file_read.hpp"
#include "base/text.hpp"

namespace tavrin {

Result<std::optional<std::string>, std::string> read_data_file(std::string_view path_utf8) {
    return read_file_if_exists(path_from_utf8(path_utf8));
}

Result<std::optional<std::string>, std::string> read_data_file_now(std::string_view path_utf8) {
    return read_file_if_exists(path_from_utf8(path_utf8), std::chrono::milliseconds(0));
}

}  // namespace tavrin
