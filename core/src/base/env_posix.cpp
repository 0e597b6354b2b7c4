#include "base/env.hpp"

#include <unistd.h>

#include <cstdlib>

namespace tavrin {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<NativeString> env_native(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return NativeString(value);
}

bool set_env_native(std::string_view name, const std::optional<NativeString>& value) {
    const std::string key(name);
    if (!value) return ::unsetenv(key.c_str()) == 0;
    return ::setenv(key.c_str(), value->c_str(), 1) == 0;
}

}  // namespace tavrin
