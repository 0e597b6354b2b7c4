#include "base/folder_entries_internal.hpp"

#include <algorithm>

namespace tavrin {

Result<std::optional<std::string>, UnreadFile> read_open_file_capped(std::uint64_t announced,
                                                                     std::uintmax_t max_bytes,
                                                                     const FileReadStep& read) {
    // Room for the announced bytes and one more, so the end shows without a second buffer; a file
    // still growing gets more, up to the one byte past the cap that tells it is too big.
    std::string bytes(static_cast<std::size_t>(announced) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > max_bytes) break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(max_bytes + 1, got * 2 + 4096)));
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
