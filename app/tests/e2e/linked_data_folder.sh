#!/usr/bin/env bash
# One data folder reached by two spellings, the folder itself and a symbolic link to it: the second
# start finds the first copy, tells it to show its history and exits with 0, so two copies never
# save over each other's files.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
ln -s "$data" "$scratch/link"
started="started 1.0.2 (202612100745)"
map_state() { window_info "$(main_window)" | awk '/Map State:/ { print $3 }'; }
is_state() { [ "$(map_state)" = "$1" ]; }

start_bg --background
first=$last_pid
expect_true "the first copy starts on the folder" wait_for_text "$app_log" "$started" 45
expect_true "its main window exists, hidden" wait_until 20 is_state IsUnMapped

CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/link") \
  timeout 60 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --background </dev/null >"$scratch/second.log" 2>&1
expect_eq "the start through the link exits with" 0 "$?"
expect_true "the first copy shows its history" wait_until 20 is_state IsViewable
expect_eq "started lines" 1 "$(lines_with "$app_log" "$started")"
expect_true "the first copy still runs" kill -0 "$first"

expect_true "the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
wait_pid_for "$first" 20
expect_eq "exit code after Quit" 0 "$?"
finish
