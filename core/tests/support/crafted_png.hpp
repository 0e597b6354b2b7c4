// Crafting PNG files: a header that declares another size than the pixel data, and files of any
// colour type, depth and row filters built from raw rows.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <string>
#include <vector>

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

inline std::string be32_bytes(std::uint32_t v) {
    std::string out(4, '\0');
    put_be32(out, 0, v);
    return out;
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
    std::string chunk = be32_bytes(static_cast<std::uint32_t>(data.size())) + type + data;
    return chunk + be32_bytes(crc32(chunk, 4, chunk.size()));
}

// The zlib stream of `raw` (filter bytes included), compressed by libdeflate.
inline std::string zlib_of(const std::string& raw, int level = 6) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// A PNG of raw image data `raw` (each row its filter byte and filtered bytes), with extra chunks
// (PLTE, tRNS) between the header and the data; `idat_parts` splits the data over several chunks.
inline std::string png_of(std::uint32_t width, std::uint32_t height, int depth, int colour, const std::string& raw,
                          const std::string& extra_chunks = {}, int idat_parts = 1, int interlace = 0) {
    std::string ihdr = be32_bytes(width) + be32_bytes(height);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colour);
    ihdr += std::string(2, '\0');
    ihdr += static_cast<char>(interlace);
    std::string png = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + extra_chunks;
    const std::string stream = zlib_of(raw);
    const std::size_t part = stream.size() / static_cast<std::size_t>(idat_parts) + 1;
    for (std::size_t at = 0; at < stream.size(); at += part) png += png_chunk("IDAT", stream.substr(at, part));
    return png + png_chunk("IEND", "");
}

}  // namespace tavrin::testing
