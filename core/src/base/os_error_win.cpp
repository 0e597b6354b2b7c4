#include "base/os_error.hpp"

#include <windows.h>

#include <fmt/format.h>

#include "base/text.hpp"

namespace tavrin {

namespace {

// One FormatMessageW lookup in the system table; false when there is no message.
bool format_system_message(DWORD code, DWORD language, std::wstring& out) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, code, language,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        if (buffer != nullptr) LocalFree(buffer);
        return false;
    }
    out.assign(buffer, length);
    LocalFree(buffer);
    return true;
}

}  // namespace

std::string system_message(std::uint32_t code) {
    std::wstring text;
    // US English where the system has it, so logs read the same on every machine.
    if (!format_system_message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text) &&
        !format_system_message(code, 0, text)) {
        return {};
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return wide_to_utf8(text);
}

int last_os_error_code() { return static_cast<int>(GetLastError()); }

std::string hresult_text(std::int32_t hr) {
    const auto code = static_cast<std::uint32_t>(hr);
    std::string message = system_message(code);
    // HRESULT_FROM_WIN32 values: not every system resolves them, the plain code always does.
    if (message.empty() && (code & 0xFFFF0000u) == 0x80070000u) message = system_message(code & 0xFFFFu);
    if (message.empty()) return fmt::format("0x{:08X}", code);
    return fmt::format("{} (0x{:08X})", message, code);
}

}  // namespace tavrin
