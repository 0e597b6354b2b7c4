#!/usr/bin/env bash
# The windows follow Windows' light or dark setting as soon as Windows says it changed
# (WM_SETTINGCHANGE "ImmersiveColorSet", sent to every top-level window), also while nothing else
# repaints them: with the pointer away, no key pressed and no update check running, the Settings
# page turns dark when AppsUseLightTheme becomes 0, and light again when it becomes 1.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
apps_use_light_theme() {
  "$WINE_RUN" --prefix="$PREFIX" reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
# No automatic update check: while one runs the window repaints on its own.
printf '{"version": 1, "check_updates": false}' >"$data/windows-settings.json"
geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
# The page header's fill, header_bg: #f3f3f3 light, #202020 dark.
header_is() { [ "$(screen_pixel $((win_x + 200)) $((win_y + 22)))" = "$1" ]; }

apps_use_light_theme 1
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
xdotool mousemove 700 300
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_geometry "460x540+688+288"
xdotool key ctrl+comma
expect_true "Ctrl+, opens Settings" wait_until 20 is_geometry "540x760+690+160"
win_x=690 win_y=160
xdotool mousemove 5 1075
expect_true "Settings in the light theme" wait_until 20 header_is "#f3f3f3"

apps_use_light_theme 0
expect_true "Windows says the setting changed" run_helper --theme-changed
expect_true "the idle page turns dark" wait_until 20 header_is "#202020"
apps_use_light_theme 1
expect_true "and says it again" run_helper --theme-changed
expect_true "the idle page turns light again" wait_until 20 header_is "#f3f3f3"
[ "$failures" -eq 0 ] || echo "the header's pixel: $(screen_pixel $((win_x + 200)) $((win_y + 22)))"
finish
