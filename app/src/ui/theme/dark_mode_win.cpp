/*
 * Reads the current user's light-theme value for apps from the registry and lets
 * `dark_mode_from_value` turn it into the answer.
 */
#include <windows.h>

#include "sys/registry_win.hpp"
#include "ui/theme/dark_mode.hpp"

namespace tavrin {

bool system_uses_dark_mode() {
    return dark_mode_from_value(reg_read_dword(HKEY_CURRENT_USER,
                                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                               L"AppsUseLightTheme"));
}

}  // namespace tavrin
