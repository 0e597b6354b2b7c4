#!/usr/bin/env bash
# Asking again for the view the main window already shows brings it forward: Settings, then
# Software Update, each covered by another program's window and asked for again from the
# notification-area menu, come back on top with the keyboard focus.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
# "Check for Updates…" starts a check: let it fail at once, on this machine.
export CLIPBOARD_MANAGER_BASE_URL=http://127.0.0.1:9/
COVER="$(dirname "$EXE")/edit-window.exe"

is_geometry() { [ "$(geometry_of "$(main_window)")" = "$1" ]; }
# The title of the uppermost named window of a program on the screen (the X stacking order, top
# first), passing over Wine's own tray and balloons.
top_window() {
  xwininfo -root -children |
    awk -F'"' '/^ *0x[0-9a-f]+ "/ && !/"explorer.exe"/ && $0 !~ / 1x1\+/ { print $2; exit }'
}
in_front() { [ "$(foreground 1)" = "$1" ] && [ "$(top_window)" = "$1" ]; }
# expect_in_front NAME TITLE: the check, and on failure what was in front instead.
expect_in_front() {
  if wait_until 10 in_front "$2"; then
    printf 'ok   %s\n' "$1"
  else
    printf 'FAIL %s\n  foreground: %s; top window: %s\n' "$1" "$(foreground 1)" "$(top_window)"
    failures=$((failures + 1))
  fi
}
focused() { [ "$(foreground 2)" = "$1" ]; }

# A window of another program over most of the screen, in front; a new one each time (without a
# window manager, one that is only activated again would not be raised), the last one closed.
no_cover() { [ -z "$(xdotool search --name '^Cover$' 2>/dev/null)" ]; }
cover() {
  if ! no_cover; then
    "$WINE_RUN" --prefix="$PREFIX" "$HELPER" --close Cover >/dev/null 2>&1
    wait_until 20 no_cover || return 1
  fi
  setsid "$WINE_RUN" --prefix="$PREFIX" "$COVER" "$(win_path "$scratch/cover.txt")" --cover </dev/null >/dev/null 2>&1 &
  started_pids+=("$!")
  wait_until 20 in_front Cover
}
# A picture of the screen to look at (VIEW_FORWARD_SHOTS names a folder to keep it in).
picture() {
  screen_png "$scratch/$1.png" 2>/dev/null &&
    cp "$scratch/$1.png" "${VIEW_FORWARD_SHOTS:-$scratch}/" 2>/dev/null
}

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

expect_true "Settings… from the menu" pick_from_menu $MENU_SETTINGS
expect_true "Settings opens, 540 x 760 centred" wait_until 20 is_geometry "540x760+690+160"
expect_in_front "it is in front" "Tavrin Clipboard Manager"

expect_true "another window covers it" cover
expect_true "Settings… again" pick_from_menu $MENU_SETTINGS
expect_in_front "Settings comes back in front" "Tavrin Clipboard Manager"
expect_true "with the keyboard focus" wait_until 10 focused "Tavrin Clipboard Manager"
expect_true "still Settings, placed as the first time" is_geometry "540x760+690+160"
picture settings-forward

expect_true "Check for Updates… from the menu" pick_from_menu $MENU_CHECK_FOR_UPDATES
expect_true "Software Update opens, 520 x 400 centred" wait_until 20 is_geometry "520x400+700+340"
expect_in_front "it is in front" "Tavrin Clipboard Manager"
expect_true "another window covers it" cover
expect_true "Check for Updates… again" pick_from_menu $MENU_CHECK_FOR_UPDATES
expect_in_front "Software Update comes back in front" "Tavrin Clipboard Manager"
expect_true "with the keyboard focus" wait_until 10 focused "Tavrin Clipboard Manager"
picture update-forward

post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
