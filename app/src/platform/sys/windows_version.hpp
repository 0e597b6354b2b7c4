// The version of the running Windows, as the updater sends it and its rules compare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavrin {

struct WindowsVersion {
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;

    friend bool operator==(const WindowsVersion&, const WindowsVersion&) = default;
};

// Bytes read for "CurrentBuildNumber" into a zeroed buffer of this size.
inline constexpr std::size_t kBuildNumberBufferBytes = 64;

// From the registry values: major 0 (missing) counts as 10; a missing minor is 0.
WindowsVersion version_from_registry(std::uint32_t major, std::uint32_t minor, std::uint32_t build);

// The build from the REG_SZ bytes (UTF-16 little endian) and the byte count Windows reported:
// count/2 - 1 units (0 under 2 bytes), at most 32, NULs trimmed at both ends, then read as a
// decimal number. Anything that is not one gives 0.
std::uint32_t build_number_from_reg_sz(std::span<const std::uint8_t> buffer, std::uint32_t reported_bytes);

// Reads HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion". Never fails. (Windows only.)
WindowsVersion windows_version();

}  // namespace tavrin
