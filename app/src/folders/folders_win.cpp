/*
 * Asks Windows for the temp folder, looking GetTempPath2W up at run time so the program still
 * starts where kernel32 lacks it.
 */
#include "folders/folders.hpp"

#include <windows.h>

namespace tavrin {

namespace {

using GetTempPath2WFn = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W exists from Windows 10 build 20348 / 11 on; older systems have only GetTempPathW.
GetTempPath2WFn find_get_temp_path2() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<GetTempPath2WFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")));
}

}  // namespace

std::filesystem::path user_temp_folder() {
    const GetTempPath2WFn get_temp_path2 = find_get_temp_path2();
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 2, buffer)
                                              : GetTempPathW(MAX_PATH + 2, buffer);
    // Success gives the length without the terminator, so at most MAX_PATH + 1; a larger number is
    // the size needed. That and 0 return an empty path.
    if (n == 0 || n > MAX_PATH + 1) return {};
    return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace tavrin
