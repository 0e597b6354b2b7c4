// Little-endian integers appended to a byte string, as Windows file and clipboard formats store them.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

inline void put_u16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

}  // namespace tavrin
