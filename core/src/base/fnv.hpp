// 64-bit FNV-1a: item identity and the instance id suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

struct Fnv1a64 {
    std::uint64_t hash = kFnvOffsetBasis;

    constexpr Fnv1a64& add_byte(std::uint8_t byte) {
        hash ^= byte;
        hash *= kFnvPrime;
        return *this;
    }

    constexpr Fnv1a64& add(std::string_view bytes) {
        for (char c : bytes) add_byte(static_cast<std::uint8_t>(c));
        return *this;
    }
};

constexpr std::uint64_t fnv1a64(std::string_view bytes) { return Fnv1a64{}.add(bytes).hash; }

// Exactly 16 lower-case hexadecimal digits, zero-padded.
inline std::string hex16(std::uint64_t value) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

}  // namespace tavrin
