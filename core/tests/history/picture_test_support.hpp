// Crafting PNG files whose header declares another size than their pixel data.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::testing {

inline std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t to) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put_be32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height, 5 bytes, CRC.
inline std::string png_with_declared_size(std::string png, std::uint32_t width, std::uint32_t height) {
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    put_be32(png, 29, crc32(png, 12, 29));
    return png;
}

}  // namespace tavrin::testing
