#!/usr/bin/env bash
# Recording where the system doesn't give programs the screen (Wine has no desktop duplication): the
# program we ship says so in a balloon as soon as the recording shortcut comes, before any overlay
# to drag an area in opens, and capture.log has the system's words. The capture slot is free again:
# the next press is told the same way, not answered with a beep.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

capture_log="$cache/Logs/capture.log"
# The top left of the screen (the tray and its balloons), to look at; kept in RECORD_REFUSED_SHOTS
# when that names a folder.
picture() {
  [ -n "${RECORD_REFUSED_SHOTS:-}" ] || return 0
  screen_png "$RECORD_REFUSED_SHOTS/$1.png" 1100x160+0+0
  return 0
}

# --background: no start balloon, so a balloon on screen is the refusal's.
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45

post_message 0x0312 5000 3 >/dev/null
expect_true "WM_HOTKEY 3: capture.log has the system's refusal" \
  wait_for_text "$capture_log" "the screen can't be captured: " 30
expect_true "no overlay opened" eval '! overlay_shown'
expect_true "a balloon says it" wait_until 20 balloon_shown
picture balloon
expect_true "and still no overlay" eval '! overlay_shown'
expect_eq "nothing was recorded" "0" "$(lines_with "$capture_log" "recording failed")"

post_message 0x0312 5000 3 >/dev/null
expect_true "a second press is told again" wait_for_count "$capture_log" "the screen can't be captured: " 2 30
expect_true "without an overlay" eval '! overlay_shown'

post_message 0x8009 5000 >/dev/null
expect_orderly_quit "Quit" "$last_pid" 30
finish
