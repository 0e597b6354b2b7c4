// Reads a REG_SZ value whole, whatever its length, to check what the program wrote or to put a value
// back as it was. The program itself reads its values into bounded buffers.
#pragma once

#include <windows.h>

#include <limits>
#include <optional>
#include <string>

namespace tavrin::testing {

// The value without its terminating 0 unit(s); none when missing, of another type or unreadable.
inline std::optional<std::wstring> reg_read_string(HKEY root, const wchar_t* subkey, const wchar_t* name) {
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

}  // namespace tavrin::testing
