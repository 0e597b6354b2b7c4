#include "base/os_error.hpp"

#include <cerrno>
#include <climits>

#include <fmt/format.h>

namespace tavrin {

std::string system_message(std::uint32_t code) {
    if (code > static_cast<std::uint32_t>(INT_MAX)) return {};
    // The system category yields strerror's text, thread-safely.
    return std::system_category().message(static_cast<int>(code));
}

int last_os_error_code() { return errno; }

// The host has no HRESULT message table: only the hexadecimal form.
std::string hresult_text(std::int32_t hr) { return fmt::format("0x{:08X}", static_cast<std::uint32_t>(hr)); }

}  // namespace tavrin
