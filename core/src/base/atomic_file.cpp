#include "base/atomic_file.hpp"

#include <fmt/format.h>

#include "base/process.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace {

std::filesystem::path pid_suffix(std::string_view prefix) {
    return path_from_utf8(fmt::format("{}tmp-{}", prefix, current_process_id()));
}

}  // namespace

std::filesystem::path temp_path_replacing_extension(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp.replace_extension(pid_suffix(""));
    return temp;
}

std::filesystem::path temp_path_appending(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += pid_suffix(".");
    return temp;
}

Status<std::string> write_file_atomic(const std::filesystem::path& target,
                                      const std::filesystem::path& temp, std::string_view bytes,
                                      FlushMode mode) {
    if (auto written = write_whole_file(temp, bytes, mode); !written) return written;
    return replace_file(temp, target, mode);
}

}  // namespace tavrin
