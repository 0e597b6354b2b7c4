// The Windows functions that some systems we support lack, looked up in one place: a call through
// the import table would stop the program from loading there. Each answer is null where the system
// has no such function, and is looked up once. Windows only, any thread.
#pragma once

#include <windows.h>

namespace tavrin::dyn {

namespace detail {

template <class Fn>
Fn find(const wchar_t* module, const char* name) {
    HMODULE loaded = GetModuleHandleW(module);
    if (loaded == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(loaded, name)));
}

}  // namespace detail

// Windows 10 1607 on.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
inline SetThreadDescriptionFn set_thread_description() {
    static const auto fn = detail::find<SetThreadDescriptionFn>(L"kernel32.dll", "SetThreadDescription");
    return fn;
}

// Windows 10 build 20348 and Windows 11 on.
using GetTempPath2WFn = DWORD(WINAPI*)(DWORD, LPWSTR);
inline GetTempPath2WFn get_temp_path2() {
    static const auto fn = detail::find<GetTempPath2WFn>(L"kernel32.dll", "GetTempPath2W");
    return fn;
}

// Not documented as part of the API; Wine has it too.
using RtlGetLastNtStatusFn = LONG(WINAPI*)();
inline RtlGetLastNtStatusFn rtl_get_last_nt_status() {
    static const auto fn = detail::find<RtlGetLastNtStatusFn>(L"ntdll.dll", "RtlGetLastNtStatus");
    return fn;
}

}  // namespace tavrin::dyn
