#include "base/os_error.hpp"

#include <fmt/format.h>

namespace tavrin {

std::string os_error_text(int code) {
    std::string message = system_message(static_cast<std::uint32_t>(code));
    if (message.empty()) message = "Unknown error";
    return fmt::format("{} (os error {})", message, code);
}

std::string last_os_error_text() { return os_error_text(last_os_error_code()); }

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return os_error_text(ec.value());
    return fmt::format("{} (os error {})", ec.message(), ec.value());
}

}  // namespace tavrin
