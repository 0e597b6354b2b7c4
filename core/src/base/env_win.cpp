#include "base/env.hpp"

#include <windows.h>

#include "base/text.hpp"

namespace tavrin {

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

std::optional<NativeString> env_native(std::string_view name) {
    const std::wstring wide_name = utf8_to_wide(name);
    std::wstring buffer(64, L'\0');
    for (;;) {
        // An empty value also returns 0; only the error code tells it from a missing one.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return NativeString{};
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);  // n counts the terminator when the buffer was too small
    }
}

bool set_env_native(std::string_view name, const std::optional<NativeString>& value) {
    const std::wstring wide_name = utf8_to_wide(name);
    return SetEnvironmentVariableW(wide_name.c_str(), value ? value->c_str() : nullptr) != 0;
}

}  // namespace tavrin
