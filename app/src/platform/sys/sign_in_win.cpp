/*
 * Turns the start at sign-in on or off. set_start_at_sign_in looks up the program's path and hands
 * it, or the error code of that lookup, to apply_sign_in_value, which writes or removes the value
 * for the current user. Failures on either way end in sign_in_failed, so the log gets the code and
 * the caller gets one fixed sentence.
 */
#include "platform/sys/sign_in.hpp"

#include <windows.h>

#include "platform/folders/folders.hpp"
#include "platform/sys/registry_win.hpp"

namespace tavrin {

namespace {

// The user reads a sentence; the system's words and code go to app.log.
Status<std::string> sign_in_failed(bool on, std::uint32_t code) {
    log_line(kAppLog, sign_in_log_line(on, code));
    return err(std::string(kSignInNotChanged));
}

}  // namespace

Result<std::filesystem::path, std::uint32_t> program_path() {
    GrowingRead read;
    read.fill = [](wchar_t* buffer, std::uint32_t capacity) -> std::uint32_t {
        return GetModuleFileNameW(nullptr, buffer, capacity);
    };
    read.last_error = [] { return static_cast<std::uint32_t>(GetLastError()); };
    auto text = read_growing_text(read);
    if (!text) return err(text.error());
    return std::filesystem::path(std::move(text).value());
}

Status<std::string> apply_sign_in_value(bool on, const std::wstring& name,
                                        const Result<std::wstring, std::uint32_t>& program) {
    // The registry functions need a terminated string, which a string view doesn't promise, hence
    // the copy.
    const std::wstring key(kRunKey);
    LSTATUS status = ERROR_SUCCESS;
    if (on) {
        // Without its own path the program can't name what to start: nothing is written.
        if (!program) return sign_in_failed(on, program.error());
        status = reg_write_string(HKEY_CURRENT_USER, key.c_str(), name.c_str(), sign_in_command(*program));
    } else {
        status = reg_delete_value(HKEY_CURRENT_USER, key.c_str(), name.c_str());
    }
    const auto code = static_cast<std::uint32_t>(status);
    if (!sign_in_result_ok(on, code)) return sign_in_failed(on, code);
    return ok_unit;
}

Status<std::string> set_start_at_sign_in(bool on) {
    const std::wstring name(kRunValueName);
    // Removal ignores the program argument, so the path isn't looked up and a failed lookup can't
    // keep the value in place.
    if (!on) return apply_sign_in_value(false, name, std::wstring());
    const auto path = program_path();
    // The code is passed on rather than handled here, so that it is logged in the same way as a
    // registry failure.
    if (!path) return apply_sign_in_value(true, name, err(path.error()));
    return apply_sign_in_value(true, name, path->native());
}

}  // namespace tavrin
