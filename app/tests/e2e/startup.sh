#!/usr/bin/env bash
# A start on its own data folder: the "started" line, a copy made by an X11 program recorded,
# a second start that only wakes the first, and Quit through the shell window.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all

start_bg
first=$last_pid
expect_true "first copy writes the started line" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

text="copied by xclip $RANDOM$RANDOM"
printf '%s' "$text" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the copy reaches history.json" wait_for_text "$data/history.json" "$text" 20
kill "$xclip_pid" 2>/dev/null

timeout 60 "$WINE_RUN" --prefix="$PREFIX" "$EXE" </dev/null >/dev/null 2>&1
expect_eq "second copy exits with" 0 "$?"
expect_eq "started lines after the second copy" 1 "$(grep -c '^.* started 1.0.2 (202612100745)$' "$app_log")"
expect_true "first copy still runs" kill -0 "$first"

pid=$(post_message 0x8009 5000)
expect_true "shell window found for Quit" test -n "$pid"
expect_orderly_quit "first copy's Quit" "$first" 20
finish
