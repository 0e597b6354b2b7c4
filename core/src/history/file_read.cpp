#include "history/file_read.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/os_error.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace fs = std::filesystem;

Result<std::optional<std::string>, std::string> read_data_file(std::string_view path_utf8) {
    const fs::path path = path_from_utf8(path_utf8);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return std::optional<std::string>{};
    if (ec) return err(error_code_text(ec));
    if (fs::is_directory(status)) return err(error_code_text(std::make_error_code(std::errc::is_a_directory)));

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int e = errno;
        if (e == ENOENT) return std::optional<std::string>{};  // gone since the status call
        return err(error_code_text(std::error_code(e != 0 ? e : EIO, std::generic_category())));
    }
    std::string bytes;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return err(error_code_text(std::make_error_code(std::errc::io_error)));
    return std::optional<std::string>(std::move(bytes));
}

}  // namespace tavrin
