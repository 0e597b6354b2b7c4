#!/usr/bin/env bash
# "--wait-pid=" holds a start back until the previous copy has quit, and says so in updates.log.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
updates_log="$cache/Logs/updates.log"
mkdir -p "$scratch/old" "$scratch/new"

export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/old")
start_bg
old=$last_pid
expect_true "previous copy started" wait_for_text "$app_log" "started" 45
old_pid=$(post_message 0 5000)
expect_true "previous copy's process id" test -n "$old_pid"

export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/new")
start_bg "--wait-pid=+$old_pid" --background
new=$last_pid
sleep 3
expect_eq "no second start while the previous copy runs" 1 "$(grep -c started "$app_log")"
expect_eq "nothing in updates.log yet" "" "$(cat "$updates_log" 2>/dev/null)"

export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/old")
post_message 0x8009 5000 >/dev/null
wait_pid_for "$old" 20
expect_eq "previous copy's exit code" 0 "$?"
expect_true "updates.log says it quit" \
  wait_for_text "$updates_log" "waited for the previous copy ($old_pid) to quit: it quit" 20
expect_true "the new copy starts once the previous one is gone" wait_for_count "$app_log" started 2 30

export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/new")
post_message 0x8009 5000 >/dev/null
wait_pid_for "$new" 20
expect_eq "new copy's exit code" 0 "$?"
expect_eq "updates.log lines" 1 "$(wc -l <"$updates_log")"
finish
