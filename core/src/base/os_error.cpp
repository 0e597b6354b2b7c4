#include "base/os_error.hpp"

#include <fmt/format.h>

namespace tavrin {

std::string os_error_text(int code) {
    std::string message = system_message(static_cast<std::uint32_t>(code));
    if (message.empty()) message = "Unknown error";
    return fmt::format("{} (os error {})", message, code);
}

std::string last_os_error_text() { return os_error_text(last_os_error_code()); }

std::string os_error_words(std::string_view text) {
    constexpr std::string_view kMark = " (os error ";
    const std::size_t mark = text.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0 || !text.ends_with(')')) return std::string(text);
    const std::string_view code = text.substr(mark + kMark.size(), text.size() - 1 - mark - kMark.size());
    const std::size_t digits = code.starts_with('-') ? 1 : 0;
    if (code.size() == digits || code.find_first_not_of("0123456789", digits) != std::string_view::npos)
        return std::string(text);
    const std::string_view words = text.substr(0, mark);
    if (words == "Unknown error") return std::string(text);
    return std::string(words);
}

std::string os_error_phrase(std::string_view text) {
    std::string words = os_error_words(text);
    while (!words.empty() && words.back() == '.') words.pop_back();
    return words;
}

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return os_error_text(ec.value());
    return fmt::format("{} (os error {})", ec.message(), ec.value());
}

}  // namespace tavrin
