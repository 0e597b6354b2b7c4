// The program's own file, found without a fixed path length limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"

namespace tavrin {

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

}  // namespace tavrin
