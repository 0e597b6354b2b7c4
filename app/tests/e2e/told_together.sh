#!/usr/bin/env bash
# Two problems found at one start, a damaged history.json and a damaged windows-settings.json, are
# both told: two balloons, the second after the first had its time (not in its place), and both on
# the list's error line, which grows to hold them.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
unset CLIPBOARD_MANAGER_FIXTURE

# Kept across a restart, so that history.json is read.
printf '{"keep_all": true}' >"$data/settings.json"
printf '{"version": 1, "items": [' >"$data/history.json"
printf '{"version": 1, "check_updates": false, ' >"$data/windows-settings.json"

# Kept in TOLD_TOGETHER_SHOTS when that names a folder: the balloons and the list, to look at.
picture() {
  [ -n "${TOLD_TOGETHER_SHOTS:-}" ] || return 0
  screen_png "$TOLD_TOGETHER_SHOTS/$1.png" "${@:2}"
  return 0
}

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "app.log says the history opened without its recent items" \
  file_has "$app_log" "The history opened without its recent items: history.json was damaged"
expect_true "app.log says the preferences were damaged" file_has "$app_log" "couldn't read the preferences: "

expect_true "a balloon tells the first problem" wait_until 20 balloon_shown
first=$(balloon)
picture balloon-first 1100x160+0+0
# The second waits for the first instead of taking its place at once.
read_uptime
shown_at=$uptime_cs
another_balloon() { local b; b=$(balloon); [ -n "$b" ] && [ "$b" != "$first" ]; }
expect_true "then a second balloon tells the other" wait_until 30 another_balloon
read_uptime
expect_true "the first had its time on screen ($(((uptime_cs - shown_at) / 100)) s)" \
  test $((uptime_cs - shown_at)) -ge 300
picture balloon-second 1100x160+0+0

# The list's line holds both: it grows above its usual two lines at the window's bottom.
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its error line says it" wait_until 10 error_line_shown "$(main_window)"
taller_line() {
  screen_png "$scratch/list.ppm" --window "$(main_window)" &&
    [ "$(python3 "$(dirname "$0")/settings_pixels.py" "$scratch/list.ppm" count c96a00 0 440 300 505 40)" -gt 20 ]
}
expect_true "the line is taller than one problem's two lines" taller_line
picture list --window "$(main_window)"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 30 >/dev/null'
finish
