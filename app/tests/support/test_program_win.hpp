// This test program started again in a process of its own, for what a test can only see from
// outside: how a process ends, another process's view of the clipboard, an environment of its own.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::testing {

// A variable of the child's environment; an empty value removes it.
using EnvSetting = std::pair<std::wstring, std::wstring>;

// Starts this test program with `arguments` after its path, in this process's environment with
// `settings` applied, its output going where this one's goes, and waits at most `limit` for its
// end. Its exit code; none when it didn't start or didn't end in time (it is then ended).
std::optional<DWORD> run_test_program(const std::wstring& arguments, const std::vector<EnvSetting>& settings,
                                      std::chrono::milliseconds limit);

}  // namespace tavrin::testing
