#include "base/env.hpp"

#include <utility>

#include "base/text.hpp"

namespace tavrin {

namespace {

NativeString native_from_utf8(std::string_view text) { return path_from_utf8(text).native(); }

}  // namespace

std::optional<std::string> env_var(std::string_view name) {
    auto value = env_native(name);
    if (!value) return std::nullopt;
    return path_to_utf8(std::filesystem::path(std::move(*value)));
}

std::optional<std::filesystem::path> env_path(std::string_view name) {
    auto value = env_native(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(std::move(*value));
}

bool set_env_var(std::string_view name, const std::optional<std::string>& value) {
    if (!value) return set_env_native(name, std::nullopt);
    return set_env_native(name, native_from_utf8(*value));
}

ScopedEnvVar::ScopedEnvVar(std::string name) : name_(std::move(name)), saved_(env_native(name_)) {}

ScopedEnvVar::ScopedEnvVar(std::string name, const std::optional<std::string>& value)
    : ScopedEnvVar(std::move(name)) {
    set_env_var(name_, value);
}

ScopedEnvVar::ScopedEnvVar(std::string name, const std::optional<NativeString>& value, Native)
    : ScopedEnvVar(std::move(name)) {
    set_env_native(name_, value);
}

ScopedEnvVar::~ScopedEnvVar() { set_env_native(name_, saved_); }

}  // namespace tavrin
