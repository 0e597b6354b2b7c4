#!/usr/bin/env bash
# An error that arrives while the window is hidden waits for the next opening: Clear History from
# the notification-area menu fails on a data folder that can't be written (made immutable), and
# the list shows the failure on its error line when it opens, although opening reloads the history.
# Once the folder can be written, the quit saves the cleared history.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
printf '{"keep_all": true}' >"$data/settings.json"

is_mapped() { window_info "$main_id" | grep -q 'Map State: IsViewable'; }
# The confirmation: the program's other window of that title.
confirmation() {
  xdotool search --name '^Tavrin Clipboard Manager$' 2>/dev/null | grep -vx "$main_id" | while read -r id; do
    window_info "$id" | grep -q 'IsViewable' && echo "$id"
  done | head -n 1
}
confirmation_shown() { [ -n "$(confirmation)" ]; }

# A first start on a folder that can be written keeps the test history in its files.
start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "the test history is kept in history.json" wait_until 20 file_has "$data/history.json" "git commit"
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'

lock_data_folder
rm -f "$app_log"
start_bg --background
expect_true "started again, on a folder that can't be written" \
  wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
# Under load the main window may come a little after the "started" line.
main_found() { main_id=$(main_window); [ -n "$main_id" ]; }
expect_true "its main window is there" wait_until 20 main_found

expect_true "Clear History… from the menu while the window is hidden" pick_from_menu $MENU_CLEAR_HISTORY
expect_true "asks for confirmation" wait_until 20 confirmation_shown
IFS='x+' read -r w h x y <<<"$(geometry_of "$(confirmation)")"
xdotool mousemove $((x + w - 144)) $((y + h - 17)) click 1   # "Clear", left of "Cancel"
expect_true "the confirmation goes" wait_until 20 eval '! confirmation_shown'
expect_true "the items stay in history.json" file_has "$data/history.json" "git commit"

post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its error line says Clear History failed" wait_until 10 error_line_shown "$main_id"
[ -n "${HIDDEN_ERRORS_SHOTS:-}" ] && screen_png "$HIDDEN_ERRORS_SHOTS/clear-failed.png" --window "$main_id"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
unlock_data_folder
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
expect_true "with the history cleared on disk" eval '! file_has "$data/history.json" "git commit"'
finish
