// Standard Base64 (RFC 4648, with padding) for bytes that must travel inside JSON text.
// Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

std::string base64_encode(std::string_view bytes);

// None unless `text` is canonical padded Base64 (no white space, no other alphabet, zero spare bits).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavrin
