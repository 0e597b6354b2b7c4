#!/usr/bin/env bash
# The session's desktop stays while no program runs, as Windows' does: after a copy quit, the next
# program finds the desktop the copy was on. (Wine closes a desktop a second after its last program
# ended; a second start just then could join the closing one, where no later program found its
# windows, and post-message couldn't tell it to quit. tools/wine-session holds it.)
set -u
source "$(dirname "$0")/lib.sh"
begin_script

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
before=$(post_message --desktop)
expect_true "the desktop window is there" test -n "$before"
post_message 0x8009 5000 >/dev/null
wait_pid_for "$last_pid" 20
expect_eq "Quit ends it with" 0 "$?"
# Longer than the second after which Wine closes a desktop that nobody uses.
nap 2.5
expect_eq "the desktop after the copy quit" "$before" "$(post_message --desktop)"
finish
