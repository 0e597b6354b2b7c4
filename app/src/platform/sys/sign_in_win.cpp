#include "platform/sys/sign_in.hpp"

#include <windows.h>

#include "platform/sys/program_path.hpp"
#include "platform/sys/registry_win.hpp"
#include "platform/sys/sign_in_win.hpp"

namespace tavrin {

Status<std::string> apply_sign_in_value(bool on, const std::wstring& name,
                                        const Result<std::wstring, std::uint32_t>& program) {
    const std::wstring key(kRunKey);
    LSTATUS status = ERROR_SUCCESS;
    if (on) {
        // Without its own path the program can't name what to start: nothing is written.
        if (!program) return err(sign_in_error_text(program.error()));
        status = reg_write_string(HKEY_CURRENT_USER, key.c_str(), name.c_str(), sign_in_command(*program));
    } else {
        status = reg_delete_value(HKEY_CURRENT_USER, key.c_str(), name.c_str());
    }
    const auto code = static_cast<std::uint32_t>(status);
    if (!sign_in_result_ok(on, code)) return err(sign_in_error_text(code));
    return ok_unit;
}

Status<std::string> set_start_at_sign_in(bool on) {
    const std::wstring name(kRunValueName);
    if (!on) return apply_sign_in_value(false, name, std::wstring());
    const auto path = program_path();
    if (!path) return apply_sign_in_value(true, name, err(path.error()));
    return apply_sign_in_value(true, name, path->native());
}

}  // namespace tavrin
