#!/usr/bin/env bash
# An error that arrives while the window is hidden waits for the next opening: Clear History from
# the notification-area menu fails on a data folder that can't be written (made immutable), and
# the list shows the failure on its error line when it opens, although opening reloads the history.
set -u
source "$(dirname "$0")/lib.sh"
ensure_display
make_scratch
pixels="$(dirname "$0")/settings_pixels.py"

unlock() { chattr -i "$data" 2>/dev/null; return 0; }
trap 'unlock; cleanup_started' EXIT

export CLIPBOARD_MANAGER_FIXTURE=
printf '{"keep_all": true}' >"$data/settings.json"

geometry_of() { xwininfo -id "$1" 2>/dev/null | awk '/-geometry/ { print $2 }'; }
is_mapped() { xwininfo -id "$main_id" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The footer's status text in the warning colour (light theme), from a picture of the window.
error_line_shown() {
  xwd -silent -id "$main_id" | convert xwd:- "ppm:$scratch/list.ppm" &&
    [ "$(python3 "$pixels" "$scratch/list.ppm" count c96a00 0 507 300 540 40)" -gt 20 ]
}
# The notification-area menu: a right click on the icon in Wine's tray window; the menu is the
# program's unnamed window. "Clear History…" stands two 17-pixel entries and a 9-pixel separator
# above "Quit", whose middle is 12 above the menu's bottom.
menu_geometry() {
  xwininfo -root -children | awk '/"tavrin clipboard manager.exe"/ && /has no name/ && $0 !~ / 1x1\+/ { print $(NF - 1); exit }'
}
menu_shown() { [ -n "$(menu_geometry)" ]; }
# The confirmation: the program's other window of that title.
confirmation() {
  xdotool search --name '^Tavrin Clipboard Manager$' 2>/dev/null | grep -vx "$main_id" | while read -r id; do
    xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
  done | head -n 1
}
confirmation_shown() { [ -n "$(confirmation)" ]; }
clear_from_menu() {
  local tray w h x y
  tray=$(window_named 'Wine System Tray')
  [ -n "$tray" ] || { echo "no tray window"; return 1; }
  IFS='x+' read -r w h x y <<<"$(geometry_of "$tray")"
  xdotool mousemove $((x + 8)) $((y + 10)) click 3
  wait_until 10 menu_shown || { echo "no menu"; return 1; }
  IFS='x+' read -r w h x y <<<"$(menu_geometry)"
  xdotool mousemove $((x + 40)) $((y + h - 12 - 17 * 2 - 9 - 17)) click 1
}

# A first start on a folder that can be written keeps the test history in its files.
start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "the test history is kept in history.json" wait_until 20 file_has "$data/history.json" "git commit"
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'

# Under Wine as root a read-only folder may still be written to: an immutable one may not.
chattr +i "$data" || { echo "FAIL chattr +i is not allowed here: the test needs it"; exit 1; }
rm -f "$app_log"
start_bg --background
expect_true "started again, on a folder that can't be written" \
  wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
main_id=$(main_window)

expect_true "Clear History… from the menu while the window is hidden" clear_from_menu
expect_true "asks for confirmation" wait_until 20 confirmation_shown
IFS='x+' read -r w h x y <<<"$(geometry_of "$(confirmation)")"
xdotool mousemove $((x + w - 144)) $((y + h - 17)) click 1   # "Clear", left of "Cancel"
expect_true "the confirmation goes" wait_until 20 eval '! confirmation_shown'
expect_true "the items stay in history.json" file_has "$data/history.json" "git commit"

post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its error line says Clear History failed" wait_until 10 error_line_shown
[ -n "${HIDDEN_ERRORS_SHOTS:-}" ] && xwd -silent -id "$main_id" | convert xwd:- "$HIDDEN_ERRORS_SHOTS/clear-failed.png"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
