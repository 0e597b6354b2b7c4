#!/usr/bin/env bash
# Pasting from the list on the real clipboard: three texts copied with xclip, the Show History
# shortcut (WM_HOTKEY 1) while a window with an edit control is in front, part of the oldest text
# typed, Enter: the edit control then holds the oldest text.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all
use_edit_window


start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

tag=$RANDOM$RANDOM
oldest="oldest quokka $tag"
copy_texts "$oldest" "middle wombat $tag" "newest numbat $tag"

setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "the edit window asked for the history" wait_for_text "$scratch/editor.out" posted 30
expect_true "the list is shown" wait_until 20 is_mapped
sleep 0.5
xdotool type --delay 40 "quokka"
sleep 0.5
xdotool key Return
expect_true "the edit control holds the oldest text" wait_until 20 pasted_is "$oldest"
expect_true "the list went away" wait_until 10 eval '! is_mapped'
[ -f "$pasted" ] && echo "pasted: $(cat "$pasted")"
finish
