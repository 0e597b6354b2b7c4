// Whether the tests run under Wine, for the checks that only Wine's private prefix allows or whose
// answer differs there.
#pragma once

#include <windows.h>

namespace tavrin::testing {

inline bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace tavrin::testing
