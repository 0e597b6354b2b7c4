#!/usr/bin/env bash
# Pasting from the notification area on the real clipboard, into a window with an edit control in
# front: a click on the icon opens the list, part of the oldest text typed, Enter; then the menu's
# Recent entry of another text. The edit control holds each in turn. When the window is gone before
# the choice, a balloon says where the item is.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all
use_edit_window

editor_in_front() { [ "$(foreground 1)" = "Cover" ]; }
# A picture of the screen to look at (PASTE_TRAY_SHOTS names a folder to keep it in).
picture() {
  screen_png "$scratch/$1.png" 2>/dev/null &&
    cp "$scratch/$1.png" "${PASTE_TRAY_SHOTS:-$scratch}/" 2>/dev/null
}

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

tag=$RANDOM$RANDOM
oldest="oldest quokka $tag"
newest="newest numbat $tag"
copy_texts "$oldest" "middle wombat $tag" "$newest"

# The edit window over most of the screen, in front, asking for nothing; the tray stays uncovered.
setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" --cover </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "the edit window is in front" wait_until 30 editor_in_front

# A click on the icon, the list, Enter.
expect_true "the tray is shown" wait_until 20 tray_shown
IFS='x+' read -r w h x y <<<"$(geometry_of "$(tray_window)")"
xdotool mousemove $((x + 8)) $((y + 10)) click 1
expect_true "a click on the icon shows the list" wait_until 20 is_mapped
expect_true "the list has the keyboard" wait_until 10 main_in_front
xdotool type --delay 40 "quokka"
sleep 0.5
picture tray-list
xdotool key Return
expect_true "the edit control holds the oldest text" wait_until 20 pasted_is "$oldest"
expect_true "the list went away" wait_until 10 eval '! is_mapped'
picture tray-list-pasted

# The menu: the oldest text is now the first recent entry, the newest the second of three.
MENU_SECOND_OF_THREE_RECENT=$((12 + 17 * 2 + 9 + 17 + 9 + 17 * 2 + 9 + 17 * 2))
expect_true "the edit window is in front again" wait_until 20 editor_in_front
expect_true "the newest text from the menu" pick_from_menu $MENU_SECOND_OF_THREE_RECENT
expect_true "the edit control holds both texts" wait_until 20 pasted_is "$oldest$newest"
picture tray-menu-pasted
[ -f "$pasted" ] && echo "pasted: $(cat "$pasted")"

# The window the list was opened from closes before Enter: the user is told where the item is.
# (The pointer leaves the icon, whose tip would pass for a balloon.)
xdotool mousemove $((x + 8)) $((y + 10)) click 1 mousemove 960 700
expect_true "the list again" wait_until 20 is_mapped
expect_true "with the keyboard" wait_until 10 main_in_front
no_editor() { [ -z "$(xdotool search --name '^Cover$' 2>/dev/null)" ]; }
"$WINE_RUN" --prefix="$PREFIX" "$HELPER" --close Cover >/dev/null 2>&1
expect_true "the edit window is closed" wait_until 20 no_editor
expect_true "no tip or balloon is up" wait_until 20 no_balloon
xdotool key --window "$(main_window)" Return
expect_true "the paste is given up" wait_for_text "$app_log" "couldn't paste: the window to paste into is gone" 20
expect_true "a balloon says so" wait_until 20 balloon_shown
picture tray-not-pasted

post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
