#!/usr/bin/env bash
# Quick paste on the real clipboard and keyboard: with a window with an edit control in front,
# Ctrl+Alt+Shift held down while 1 and then 2 are pressed pastes item 1 and then item 2, each once.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all
use_edit_window

editor_in_front() { [ "$(foreground 2)" = "" ] && [ "$(foreground 1)" = "Cover" ]; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "the quick-paste shortcuts are registered" wait_for_text "$app_log" "shortcuts: 12 registered" 10

tag=$RANDOM$RANDOM
older="older quokka $tag"
newer="newer numbat $tag"
copy_texts "$older" "$newer"

# The edit window in front, its edit control (untitled) with the keyboard focus.
setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" --cover </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "the edit window is in front" wait_until 30 editor_in_front

# The user presses 1 and 2 and lets go of the modifiers a moment later.
xdotool keydown ctrl keydown alt keydown shift key 1 key 2 sleep 0.5 keyup shift keyup alt keyup ctrl
expect_true "item 1 and then item 2 are pasted" wait_until 20 pasted_is "$newer$older"
[ -f "$pasted" ] && echo "pasted: $(cat "$pasted")"

post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
