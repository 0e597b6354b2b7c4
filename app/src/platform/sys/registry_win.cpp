#include "platform/sys/registry_win.hpp"

#include <limits>

namespace tavrin {

std::optional<std::uint32_t> reg_read_dword(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(root, subkey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::wstring> reg_read_string(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    // The value may grow between the size query and the read; a few rounds settle it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LSTATUS status = RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size);
        if (status != ERROR_SUCCESS) return std::nullopt;
        // RegGetValueW may add a terminator the stored data lacks: leave room for it.
        if (size > std::numeric_limits<DWORD>::max() - 2 * sizeof(wchar_t)) return std::nullopt;
        std::wstring buffer(size / sizeof(wchar_t) + 2, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        buffer.resize(size / sizeof(wchar_t));
        while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
        return buffer;
    }
    return std::nullopt;
}

LSTATUS reg_write_string(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& data) {
    const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
    if (bytes > std::numeric_limits<DWORD>::max()) return ERROR_INVALID_PARAMETER;
    return RegSetKeyValueW(root, subkey, name, REG_SZ, data.c_str(), static_cast<DWORD>(bytes));
}

LSTATUS reg_delete_value(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    return RegDeleteKeyValueW(root, subkey, name);
}

}  // namespace tavrin
