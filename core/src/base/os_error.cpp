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
    std::string words;
    std::size_t from = 0;  // what is before it is in `words`
    std::size_t mark = text.find(kMark);
    while (mark != std::string_view::npos) {
        // The code: an optional minus, digits, and the closing parenthesis.
        std::size_t end = mark + kMark.size();
        if (end < text.size() && text[end] == '-') ++end;
        const std::size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const bool code = end > digits && end < text.size() && text[end] == ')';
        if (code && mark > 0 && !text.substr(0, mark).ends_with("Unknown error")) {
            words.append(text.substr(from, mark - from));
            from = end + 1;
            // The system's words end with their own full stop; a sentence that went on after the code
            // needs no second one.
            if (words.ends_with('.') && from < text.size() && text[from] == '.') ++from;
        }
        mark = text.find(kMark, mark + 1);
    }
    words.append(text.substr(from));
    return words;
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
