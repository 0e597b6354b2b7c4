// What the systems' sides of folder_entries share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/folder_entries.hpp"

namespace tavrin {

// One read of an open file into `into`: the bytes read, 0 at its end, or the system's text.
using FileReadStep = std::function<Result<std::size_t, std::string>(std::span<char> into)>;

// The bytes of an open file whose size was `announced` (no more than `max_bytes`), read to its end
// but never past max_bytes + 1: a file grown meanwhile beyond `max_bytes` is too_big.
Result<std::optional<std::string>, UnreadFile> read_open_file_capped(std::uint64_t announced,
                                                                     std::uintmax_t max_bytes,
                                                                     const FileReadStep& read);

}  // namespace tavrin
