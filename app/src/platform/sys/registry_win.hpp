// Small registry reads and writes by root, subkey and value name. Each opens and closes what it
// needs within the call. Names are null-terminated wide strings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// A REG_DWORD value; none when it is missing, of another type or unreadable.
std::optional<std::uint32_t> reg_read_dword(HKEY root, const wchar_t* subkey, const wchar_t* name);

// Writes `data` as REG_SZ with its terminating 0 unit, creating the subkey when needed.
// The answer is the registry's result code (ERROR_SUCCESS on success).
LSTATUS reg_write_string(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& data);

// Removes a value; ERROR_FILE_NOT_FOUND when there is no such value or key.
LSTATUS reg_delete_value(HKEY root, const wchar_t* subkey, const wchar_t* name);

}  // namespace tavrin
