/*
 * Turns raw registry values into version numbers without calling Windows, so missing or malformed
 * data ends in a default instead of an error.
 */
#include "platform/sys/windows_version.hpp"

#include <algorithm>
#include <string>

#include "base/le_bytes.hpp"
#include "base/text.hpp"

namespace tavrin {

WindowsVersion version_from_registry(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
    return WindowsVersion{major == 0 ? 10u : major, minor, build};
}

std::uint32_t build_number_from_reg_sz(std::span<const std::uint8_t> buffer, std::uint32_t reported_bytes) {
    // The count includes the terminator: "19045" is reported as 12 bytes, and 12 / 2 - 1 gives 5
    // units.
    std::size_t units = reported_bytes < 2 ? 0 : reported_bytes / 2 - 1;
    // The reported count may be larger than the buffer; the limits keep the loop inside it.
    units = std::min({units, kBuildNumberBufferBytes / 2, buffer.size() / 2});
    std::u16string text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        text.push_back(static_cast<char16_t>(get_u16(&buffer[2 * i])));
    }
    std::string utf8 = utf16_to_utf8(text);
    const std::size_t first = utf8.find_first_not_of('\0');
    // Nothing but NULs, or no text at all.
    if (first == std::string::npos) return 0;
    const std::size_t last = utf8.find_last_not_of('\0');
    return parse_decimal_u32(std::string_view(utf8).substr(first, last - first + 1)).value_or(0);
}

}  // namespace tavrin
