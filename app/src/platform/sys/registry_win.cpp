/*
 * Wraps the registry calls that take a root and a subkey, so no key handle is held here. The read
 * turns its failures into an empty answer; the write and the removal pass the result code on.
 */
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

LSTATUS reg_write_string(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& data) {
    // The registry counts bytes, terminator included: "ab" gives (2 + 1) * 2 = 6.
    const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
    // A larger count would be cut by the cast to DWORD below.
    if (bytes > std::numeric_limits<DWORD>::max()) return ERROR_INVALID_PARAMETER;
    return RegSetKeyValueW(root, subkey, name, REG_SZ, data.c_str(), static_cast<DWORD>(bytes));
}

LSTATUS reg_delete_value(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    return RegDeleteKeyValueW(root, subkey, name);
}

}  // namespace tavrin
