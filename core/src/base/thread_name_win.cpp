#include <windows.h>

#include "base/text.hpp"
#include "base/thread_name.hpp"

namespace tavrin {

void set_current_thread_name(std::string_view name) {
    // SetThreadDescription exists from Windows 10 1607 on; look it up rather than fail to load.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set == nullptr) return;
    std::wstring wide = utf8_to_wide(name);
    set(GetCurrentThread(), wide.c_str());
}

}  // namespace tavrin
