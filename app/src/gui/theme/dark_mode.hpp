// Whether Windows asks for dark apps. Any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrin::gui {

// "AppsUseLightTheme" as read (none: missing key or value, or not a REG_DWORD): only 0 is dark.
bool dark_mode_from_value(std::optional<std::uint32_t> apps_use_light_theme);

#ifdef _WIN32
// Reads HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize "AppsUseLightTheme".
bool system_uses_dark_mode();
#endif

}  // namespace tavrin::gui
