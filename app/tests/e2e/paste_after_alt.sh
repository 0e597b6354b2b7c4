#!/usr/bin/env bash
# Pasting into Wine's Notepad after the Show History shortcut (Win+Alt+V). Notepad sees Alt go down
# and up with no key between (Windows keeps the V), and Alt's release alone puts a window into menu
# mode, where the paste's Ctrl+V would go to its menu bar. A quick tap, Alt let go before V: Enter in
# the list pastes into Notepad. And when Alt's release alone did reach Notepad just as the list
# took the keyboard (a lone Alt, then the list), Notepad is left in menu mode: Enter still pastes.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all
notepad_title='Untitled - Notepad'
notepad_text() { run_helper --edit-text "$notepad_title"; }
notepad_in_front() { [ "$(foreground 1)" = "$notepad_title" ]; }
notepad_holds() { [ "$(notepad_text)" = "$1" ]; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
expect_true "the shortcuts are registered" wait_for_text "$app_log" "shortcuts: " 10

tag=$RANDOM$RANDOM
copy_texts "tapped quokka $tag" "menu numbat $tag"

setsid "$WINE_RUN" --prefix="$PREFIX" notepad.exe </dev/null >"$scratch/notepad.log" 2>&1 &
started_pids+=($!)
expect_true "Notepad shows" wait_until 30 eval '[ -n "$(window_named "$notepad_title")" ]'
to_notepad() { xdotool windowactivate --sync "$(window_named "$notepad_title")" 2>/dev/null; notepad_in_front; }

# The newest item is first in the list, and a pasted one moves there: Down selects the other one.
expect_true "Notepad is in front" wait_until 10 to_notepad
xdotool keydown super keydown alt keydown v keyup alt keyup v keyup super
expect_true "the tap shows the list" wait_until 20 is_mapped
expect_true "the list has the keyboard" wait_until 10 main_in_front
xdotool key Down Return
expect_true "the text is pasted into Notepad" wait_until 20 notepad_holds "tapped quokka $tag"

expect_true "Notepad is in front again" wait_until 10 to_notepad
xdotool key alt
post_message 0x0312 5000 1 >/dev/null
expect_true "the list shows" wait_until 20 is_mapped
expect_true "the list has the keyboard" wait_until 10 main_in_front
xdotool key Down Return
expect_true "the text is pasted after the menu" wait_until 20 notepad_holds "tapped quokka ${tag}menu numbat $tag"
echo "     (Notepad holds: $(notepad_text))"
finish
