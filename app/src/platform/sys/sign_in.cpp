#include "platform/sys/sign_in.hpp"

#include <fmt/format.h>

namespace tavrin {

std::wstring sign_in_command(std::wstring_view program_path) {
    std::wstring command;
    command.reserve(program_path.size() + kBackgroundFlag.size() + 3);
    command += L'"';
    command += program_path;
    command += L"\" ";
    command += kBackgroundFlag;
    return command;
}

std::string sign_in_error_text(std::uint32_t code) {
    return fmt::format("Windows didn't change the startup list (error {}).", code);
}

bool sign_in_result_ok(bool on, std::uint32_t code) {
    constexpr std::uint32_t kSuccess = 0;
    constexpr std::uint32_t kFileNotFound = 2;
    return code == kSuccess || (!on && code == kFileNotFound);
}

}  // namespace tavrin
