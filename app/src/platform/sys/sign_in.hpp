// The running program's own file, found without a fixed path length limit, and its start at
// sign-in: a value in the user's Run key that starts the program in the background.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/version/product.hpp"

namespace tavrin {

// ---- The program's path -------------------------------------------------------------------

// Longest path Windows can hand out (32,767 units) plus its terminator.
inline constexpr std::uint32_t kLongestPathUnits = 32768;

// Calls `fill(buffer, capacity)` with a growing buffer, the way GetModuleFileNameW answers: the
// number of units written without the terminator, 0 on failure, or `capacity` when the text was
// cut. The error is the failing call's code (`fill` reports it through `last_error`; `unknown_code`
// when that is 0), or `too_long_code` when the text doesn't fit in `max_units`.
struct GrowingRead {
    std::function<std::uint32_t(wchar_t* buffer, std::uint32_t capacity)> fill;
    std::function<std::uint32_t()> last_error;
    std::uint32_t first_units = 260;
    std::uint32_t max_units = kLongestPathUnits;
    std::uint32_t too_long_code = 122;  // ERROR_INSUFFICIENT_BUFFER
    std::uint32_t unknown_code = 1627;  // ERROR_FUNCTION_FAILED
};
Result<std::wstring, std::uint32_t> read_growing_text(const GrowingRead& read);

// The full path of the running program (GetModuleFileNameW), or the Win32 error code of the
// failure. (Windows only.)
Result<std::filesystem::path, std::uint32_t> program_path();

// ---- The start at sign-in -----------------------------------------------------------------

inline constexpr std::wstring_view kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kRunValueName = kProductNameWide;
inline constexpr std::wstring_view kBackgroundFlag = L"--background";

// The Run value's data: the program path in double quotes, one space and --background.
std::wstring sign_in_command(std::wstring_view program_path);

// What the user reads when the Run value couldn't be changed; the code goes to app.log.
inline constexpr std::string_view kSignInNotChanged = "Windows didn't change the startup list.";
// app.log: "the startup list wasn't changed: writing the Run value failed: {os_error_text}" (or
// "removing").
std::string sign_in_log_line(bool on, std::uint32_t code);

// Whether a Run-key result code means the value is now as asked: success, and for removal also
// "no such value".
bool sign_in_result_ok(bool on, std::uint32_t code);

// On: writes the Run value for the running program; off: removes it (also when it is absent).
// An error when the program's own path can't be found or the registry refuses. (Windows only.)
Status<std::string> set_start_at_sign_in(bool on);

#ifdef _WIN32
// The steps of the sign-in entry apart, for tests that use their own value name or program path.

// Writes (with a program path) or removes (on == false) the value `name` under HKCU's Run key.
// With on and a program path that couldn't be found (its error code), nothing is written.
Status<std::string> apply_sign_in_value(bool on, const std::wstring& name,
                                        const Result<std::wstring, std::uint32_t>& program);
#endif

}  // namespace tavrin
