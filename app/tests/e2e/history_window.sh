#!/usr/bin/env bash
# The history list window on a test history: WM_APP+8 maps it at the pointer (460 x 540 at 96 DPI),
# typing filters it, Ctrl+P pins the selected item, Ctrl+Delete removes it, Esc empties the search
# and a second Esc hides the window.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
printf '{"keep_all": true}' >"$data/settings.json"

map_state() { window_info "$(main_window)" | awk '/Map State:/ { print $3 }'; }
geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_state() { [ "$(map_state)" = "$1" ]; }
in_files() { cat "$data"/*.json 2>/dev/null | grep -qF -- "$1"; }
pinned_has() { grep -qF -- "$1" "$data/pinned.json" 2>/dev/null; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "main window exists, hidden" wait_until 20 is_state IsUnMapped

xdotool mousemove 700 300
post_message 0x8008 5000 >/dev/null
expect_true "WM_APP+8 maps the list" wait_until 20 is_state IsViewable
expect_eq "at the pointer, 460 x 540" "460x540+688+288" "$(geometry)"

# Only the Terminal item matches "git": Ctrl+P pins it, not the (already pinned) first item.
sleep 0.5
xdotool type --delay 40 "git"
sleep 0.5
xdotool key ctrl+p
expect_true "Ctrl+P pins the filtered item (pinned.json)" wait_until 20 pinned_has 'git commit -m'
expect_true "the first item stays pinned" pinned_has '221 Harbour Street, Glasgow'

xdotool key ctrl+Delete
expect_true "Ctrl+Delete removes it" wait_until 20 eval '! in_files "git commit -m"'
expect_true "the other items stay" in_files 'Meeting moved to Thursday'

# The first Esc empties the search, the second dismisses the list.
xdotool key Escape
expect_true "Esc with search text keeps the window" is_state IsViewable
xdotool key Escape
expect_true "a second Esc hides the window" wait_until 20 is_state IsUnMapped

post_message 0x8008 5000 >/dev/null
expect_true "WM_APP+8 shows it again" wait_until 20 is_state IsViewable
# Shown from outside, the window may take a moment to get the keyboard: Esc again until it hides.
esc_hides() { is_state IsUnMapped || { xdotool key Escape; false; }; }
expect_true "and Esc hides it again" wait_until 20 esc_hides
post_message 0x8009 5000 >/dev/null
wait_pid_for "$last_pid" 20 >/dev/null

# At 150 % (144 DPI) the list is 690 x 810 pixels, its corner 18 pixels up and left of the pointer.
desktop='HKCU\Control Panel\Desktop'
trap '"$WINE_RUN" --prefix="$PREFIX" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1; cleanup_started' EXIT
"$WINE_RUN" --prefix="$PREFIX" reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
: >"$app_log"
start_bg --background
expect_true "144 DPI: started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
xdotool mousemove 700 100
post_message 0x8008 5000 >/dev/null
expect_true "144 DPI: WM_APP+8 maps the list" wait_until 20 is_state IsViewable
expect_eq "144 DPI: 690 x 810 at the pointer" "690x810+682+82" "$(geometry)"
# Two Escs in one go: the first empties the search, the second hides the list (a release and the
# next press handled in one frame would look like one held key).
sleep 0.5
xdotool type --delay 40 "git"
xdotool key --delay 0 Escape Escape
expect_true "144 DPI: two Escs at once empty the search and hide the list" wait_until 20 is_state IsUnMapped
finish
