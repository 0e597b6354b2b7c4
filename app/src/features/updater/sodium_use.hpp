// Shared use of libsodium inside the updater. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Initialises libsodium once per process; every user calls it first.
void ensure_sodium();

// Standard padded Base64 (white space at either end allowed, nothing else) of exactly `expected_bytes` bytes.
std::optional<std::string> strict_base64_decode(std::string_view text, std::size_t expected_bytes);

}  // namespace tavrin
