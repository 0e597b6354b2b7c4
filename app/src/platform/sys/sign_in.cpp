/*
 * Holds the parts of the sign-in start that call no Windows function themselves: reading a text of
 * unknown length through callbacks, building the Run value's command, wording the log line and
 * judging a result code.
 */
#include "platform/sys/sign_in.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/os_error.hpp"

namespace tavrin {

// ---- The program's path -------------------------------------------------------------------

Result<std::wstring, std::uint32_t> read_growing_text(const GrowingRead& read) {
    // At least 1, since doubling a capacity of 0 would leave it at 0.
    std::uint32_t capacity = std::max<std::uint32_t>(read.first_units, 1);
    for (;;) {
        capacity = std::min(capacity, read.max_units);
        std::wstring buffer(capacity, L'\0');
        const std::uint32_t n = read.fill(buffer.data(), capacity);
        if (n == 0) {
            // Asked right after the failed call, before another one can replace the code.
            const std::uint32_t code = read.last_error ? read.last_error() : 0;
            return err(code != 0 ? code : read.unknown_code);
        }
        // A text that fills the whole buffer may have been cut: only a shorter one is complete.
        if (n < capacity) {
            buffer.resize(n);
            return buffer;
        }
        if (capacity >= read.max_units) return err(read.too_long_code);
        // With the defaults the sizes are 260, 520 and so on to 16640, then 32768. Comparing with
        // half the maximum first keeps the doubling from overflowing.
        capacity = capacity > read.max_units / 2 ? read.max_units : capacity * 2;
    }
}

// ---- The start at sign-in -----------------------------------------------------------------

std::wstring sign_in_command(std::wstring_view program_path) {
    std::wstring command;
    command.reserve(program_path.size() + kBackgroundFlag.size() + 3);
    // The quotes keep a path with spaces together as one argument; with the space after them they
    // are the 3 extra units reserved above.
    command += L'"';
    command += program_path;
    command += L"\" ";
    command += kBackgroundFlag;
    return command;
}

std::string sign_in_log_line(bool on, std::uint32_t code) {
    return fmt::format("the startup list wasn't changed: {} the Run value failed: {}", on ? "writing" : "removing",
                       os_error_text(static_cast<int>(code)));
}

bool sign_in_result_ok(bool on, std::uint32_t code) {
    constexpr std::uint32_t kSuccess = 0;
    constexpr std::uint32_t kFileNotFound = 2;
    return code == kSuccess || (!on && code == kFileNotFound);
}

}  // namespace tavrin
