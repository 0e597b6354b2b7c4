#include <windows.h>

#include "gui/theme/dark_mode.hpp"
#include "platform/sys/registry_win.hpp"

namespace tavrin::gui {

bool system_uses_dark_mode() {
    return dark_mode_from_value(reg_read_dword(HKEY_CURRENT_USER,
                                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                               L"AppsUseLightTheme"));
}

}  // namespace tavrin::gui
