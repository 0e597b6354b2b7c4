// Little-endian integers appended to and read from bytes, as Windows file and clipboard formats and
// zip archives store them. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

inline void put_u16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// The readers take bytes the caller has checked: `at` + 2 (or + 4) must not pass the end.
inline std::uint32_t get_u16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

inline std::uint32_t get_u32(const std::uint8_t* p) { return get_u16(p) | get_u16(p + 2) << 16; }

inline std::uint32_t get_u16(std::string_view bytes, std::size_t at) {
    return get_u16(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

inline std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
    return get_u32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

}  // namespace tavrin
