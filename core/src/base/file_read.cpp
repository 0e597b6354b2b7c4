#include "base/file_read.hpp"

#include <algorithm>
#include <limits>

#include "base/file_read_internal.hpp"
#include "base/folder_entries.hpp"

namespace tavrin {

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path) {
    return read_file_if_exists(path, kFileHoldWait);
}

Result<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path,
                                                                    std::chrono::milliseconds hold_wait) {
    // No limit: never too_big.
    auto read = read_file_capped(path, std::numeric_limits<std::uintmax_t>::max(), hold_wait);
    if (!read) return err(std::move(read.error().system_text));
    return std::move(*read);
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    auto read = read_plain_file(path, max_bytes);
    if (!read || !*read) return std::nullopt;
    return std::move(**read);
}

Result<std::optional<std::string>, UnreadFile> read_open_file_capped(std::uint64_t announced,
                                                                     std::uintmax_t max_bytes,
                                                                     const FileReadStep& read) {
    // One byte past the cap tells a file too big; without a cap there is none to read.
    const std::uintmax_t most =
        max_bytes == std::numeric_limits<std::uintmax_t>::max() ? max_bytes : max_bytes + 1;
    // Room for the announced bytes and one more, so the end shows without a second buffer; a file
    // still growing (or one whose size says nothing, as a pipe's) gets more, up to `most`.
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(announced, most - 1)) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= most) break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(most, got * 2 + 4096)));
        }
        auto n = read(std::span<char>(bytes.data() + got, bytes.size() - got));
        if (!n) return err(UnreadFile{UnreadFile::Why::failed, 0, std::move(n).error()});
        if (*n == 0) break;
        got += *n;
    }
    if (got > max_bytes) return err(UnreadFile{UnreadFile::Why::too_big, got});
    bytes.resize(got);
    return std::optional<std::string>(std::move(bytes));
}

}  // namespace tavrin
