#!/usr/bin/env bash
# Starts around an update that must leave a copy running and the user's files alone:
# - a copy restarted after an update ("--wait-pid=") whose previous copy keeps its single-instance
#   name for longer than the 20 s wait (it was finishing a recording) waits for the name, then starts;
# - a name held by a process that never answers is shown to the user, not a silent exit 0;
# - a second copy on another data folder but the same cache folder leaves the first copy's staged
#   update alone; a copy alone on that folder empties Updates as before.
# update-helper.exe hold-name stands in for the process that holds the name.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

helper="$(dirname "$EXE")/update-helper.exe"
export CLIPBOARD_MANAGER_FIXTURE=
updates_log="$cache/Logs/updates.log"

# hold_name SECONDS: the helper takes this data folder's name; its Windows process id lands in $holder.
hold_name() {
  local out="$scratch/holder-$RANDOM"
  setsid "$WINE_RUN" --prefix="$PREFIX" "$helper" hold-name "$1" </dev/null >"$out" 2>/dev/null &
  holder_job=$!
  started_pids+=("$holder_job")
  wait_until 30 test -s "$out" || { echo "FAIL the helper did not take the name"; exit 1; }
  holder=$(tr -d '\r\n' <"$out")
}

# --- After an update the name is waited for beyond the 20 s wait for the process ---
hold_name 28
start_bg "--wait-pid=$holder" --background
restarted=$last_pid
expect_true "the 20 s wait ends first" \
  wait_for_text "$updates_log" "waited for the previous copy ($holder) to quit: timed out" 40
expect_true "then the name is waited for" \
  wait_for_text "$updates_log" "the previous copy still holds Local\\Tavrin.ClipboardManager." 10
expect_true "the restarted copy still runs meanwhile" kill -0 "$restarted"
expect_true "it starts once the name is free" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 60
expect_true "updates.log: the name was let go" file_has "$updates_log" "the previous copy let go of Local\\Tavrin."
wait_pid_for "$holder_job" 10 >/dev/null
post_message 0x8009 5000 >/dev/null
wait_pid_for "$restarted" 20
expect_eq "the restarted copy's exit code after Quit" 0 "$?"

# --- A name held by something that never answers: the user is told ---
hold_name 120
start_bg --background
blocked=$last_pid
expect_true "app.log: why it couldn't start" wait_for_text "$app_log" \
  "couldn't start: another process holds its single-instance name (Local\\Tavrin.ClipboardManager." 60
box_shown() { [ -n "$(window_named 'Tavrin Clipboard Manager')" ]; }
expect_true "a message box says so" wait_until 20 box_shown
box=$(window_named 'Tavrin Clipboard Manager')
# TAVRIN_E2E_SHOTS names a folder that keeps a picture of the box, for a look at it.
[ -n "${TAVRIN_E2E_SHOTS:-}" ] && screen_png "$TAVRIN_E2E_SHOTS/update-start-box.png"
[ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null
wait_pid_for "$blocked" 20
expect_eq "its exit code" 1 "$?"
kill -- "-$holder_job" 2>/dev/null

# --- Two copies on one cache folder: only the first empties Updates ---
staged="$cache/Updates/1.0.3-202612200900/Tavrin Clipboard Manager.exe"
mkdir -p "$scratch/first" "$scratch/second"
export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/first")
start_bg --background
first=$last_pid
expect_true "the first copy starts" wait_for_count "$app_log" "started 1.0.2" 2 45
mkdir -p "$(dirname "$staged")" && printf 'MZ staged' >"$staged"
export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/second")
start_bg --background
second=$last_pid
expect_true "the second copy starts" wait_for_count "$app_log" "started 1.0.2" 3 45
expect_true "the first copy's staged update is still there" test -f "$staged"
expect_true "updates.log: the Updates folder was left alone" \
  file_has "$updates_log" "another copy uses the cache folder $(win_path "$cache"); its Updates folder is left alone"
for d in first second; do
  CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/$d") post_message 0x8009 5000 >/dev/null
done
wait_pid_for "$first" 20
wait_pid_for "$second" 20
export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/first")
start_bg --background
alone=$last_pid
expect_true "a copy alone on the folder starts" wait_for_count "$app_log" "started 1.0.2" 4 45
expect_true "and empties Updates" test ! -e "$staged"
post_message 0x8009 5000 >/dev/null
wait_pid_for "$alone" 20
finish
