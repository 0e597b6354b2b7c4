// The sign-in start: a value in the user's Run key that starts the program in the background.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavrin {

inline constexpr std::wstring_view kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kRunValueName = L"Tavrin Clipboard Manager";
inline constexpr std::wstring_view kBackgroundFlag = L"--background";

// The Run value's data: the program path in double quotes, one space and --background.
std::wstring sign_in_command(std::wstring_view program_path);

// "Windows didn't change the startup list (error {})." with the code as an unsigned decimal.
std::string sign_in_error_text(std::uint32_t code);

// Whether a Run-key result code means the value is now as asked: success, and for removal also
// "no such value".
bool sign_in_result_ok(bool on, std::uint32_t code);

// On: writes the Run value for the running program; off: removes it (also when it is absent).
// An error when the program's own path can't be found or the registry refuses. (Windows only.)
Status<std::string> set_start_at_sign_in(bool on);

}  // namespace tavrin
