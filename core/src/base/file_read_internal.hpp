// What the systems' sides of file_read and folder_entries share: the capped read of a file opened.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/file_read.hpp"

namespace tavrin {

// One read of an open file into `into`: the bytes read, 0 at its end, or the system's text.
using FileReadStep = std::function<Result<std::size_t, std::string>(std::span<char> into)>;

// The bytes of an open file whose size was `announced` (no more than `max_bytes`), read to its end
// but never past max_bytes + 1: a file grown meanwhile beyond `max_bytes` is too_big.
Result<std::optional<std::string>, UnreadFile> read_open_file_capped(std::uint64_t announced,
                                                                     std::uintmax_t max_bytes,
                                                                     const FileReadStep& read);

#ifdef _WIN32
// read_open_file_capped on the open file `handle` (a HANDLE).
Result<std::optional<std::string>, UnreadFile> read_handle_capped(void* handle, std::uint64_t announced,
                                                                  std::uintmax_t max_bytes);
#else
// read_open_file_capped on the open file `fd`.
Result<std::optional<std::string>, UnreadFile> read_fd_capped(int fd, std::uint64_t announced,
                                                              std::uintmax_t max_bytes);
#endif

}  // namespace tavrin
