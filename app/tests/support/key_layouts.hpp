// Keyboard layouts for the shortcut tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::testing {

// The character lookup of a layout without characters: every key gets its layout-free name.
inline std::optional<std::string> no_layout(std::uint32_t) { return std::nullopt; }

}  // namespace tavrin::testing
