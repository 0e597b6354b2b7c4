#!/usr/bin/env bash
# Pasting while the history can't be saved (the data folder can't be written, as on a full disk or a
# read-only folder): the item is put on the clipboard and pasted all the same, and the failed save
# is told as a problem.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all
use_edit_window


start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

tag=$RANDOM$RANDOM
text="unsaved bilby $tag"
printf '%s' "$text" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the copy is recorded" wait_for_text "$data/history.json" "$text" 20
kill "$xclip_pid" 2>/dev/null
# Something else on the clipboard, so that only the paste can bring the text back.
printf 'other' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the other copy is recorded" wait_for_text "$data/history.json" '"other"' 20
kill "$xclip_pid" 2>/dev/null
lock_data_folder

setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "the edit window asked for the history" wait_for_text "$scratch/editor.out" posted 30
expect_true "the list is shown" wait_until 20 is_mapped
sleep 0.5
xdotool type --delay 40 "bilby"
sleep 0.5
xdotool key Return
expect_true "the edit control holds the text though the history can't be saved" wait_until 20 pasted_is "$text"
expect_true "app.log tells the failed save" wait_for_text "$app_log" \
  "The item was put on the clipboard, but the history couldn't be saved: " 20
[ -f "$pasted" ] && echo "pasted: $(cat "$pasted")"
finish
