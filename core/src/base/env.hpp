// The running process's environment: its variables and its id. Windows is read in UTF-16, so
// non-ASCII values survive; a variable set to the empty value is told apart from an unset one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The system's own string type: UTF-16 on Windows, bytes elsewhere.
using NativeString = std::filesystem::path::string_type;

// This process's id (temporary files' names carry it).
std::uint32_t current_process_id();

// The value as the system holds it; nullopt when unset.
std::optional<NativeString> env_native(std::string_view name);

// The value as UTF-8 (unpaired surrogates become U+FFFD); nullopt when unset.
std::optional<std::string> env_var(std::string_view name);

// The value as a path, without a round trip through UTF-8; nullopt when unset.
std::optional<std::filesystem::path> env_path(std::string_view name);

// Sets the variable (nullopt removes it). False when the system refuses.
bool set_env_native(std::string_view name, const std::optional<NativeString>& value);
bool set_env_var(std::string_view name, const std::optional<std::string>& value);

// Sets a variable for the lifetime of the object and then puts the old state back.
class ScopedEnvVar {
public:
    ScopedEnvVar(std::string name, const std::optional<std::string>& value);
    // Same with a value in the system's own form (for values UTF-8 cannot carry).
    struct Native {};
    ScopedEnvVar(std::string name, const std::optional<NativeString>& value, Native);
    ~ScopedEnvVar();
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
    explicit ScopedEnvVar(std::string name);

    std::string name_;
    std::optional<NativeString> saved_;
};

}  // namespace tavrin
