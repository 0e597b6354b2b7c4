#!/usr/bin/env bash
# Problems the history meets reach the user, not only app.log. With a data folder that can't be
# written (made immutable), a copy made while the window is hidden can't be saved: a balloon says
# so once, a second failed copy brings no second balloon nor a second line in app.log, and the list's
# error line says it at the next opening. Once the folder can be written the quit saves both. Then a
# damaged history.json, kept aside at start, is told the same way.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all
mkdir -p "$data/images"
# The key an earlier start kept: without it a start on a folder that can't be written says that no
# key can be kept, with a balloon of its own.
printf '%064x\n' 7 >"$data/mark.key"
lock_data_folder

copy() { printf '%s' "$1" | xclip_copy; }
# A picture of the screen's top left corner (the tray and its balloons) to look at; kept in
# ENGINE_PROBLEMS_SHOTS when that names a folder.
picture() {
  screen_png "$scratch/$1.png" 1100x160+0+0 2>/dev/null &&
    cp "$scratch/$1.png" "${ENGINE_PROBLEMS_SHOTS:-$scratch}/" 2>/dev/null
  return 0
}

# --background: no start balloon, so a balloon on screen is the problem's.
start_bg --background
expect_true "started on a folder that can't be written" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

tag=$RANDOM$RANDOM
copy "first numbat $tag"
expect_true "a copy while hidden: app.log says it couldn't be saved" wait_for_text "$app_log" "couldn't be saved" 20
# It names the folder, in the system's words, without the error's number.
expect_true "the line names the folder that can't be written" \
  file_has "$app_log" "couldn't be saved: Couldn't write the history files in $CLIPBOARD_MANAGER_DATA_DIR: "
expect_eq "and gives no error number" 0 "$(grep "couldn't be saved" "$app_log" | grep -c "os error")"
expect_true "and a balloon says it" wait_until 20 balloon_shown
picture balloon-save
expect_true "the balloon goes in its time" wait_until 60 no_balloon
copy "second numbat $tag"
expect_true "a second copy that can't be saved" copy_read

# The shell handles its messages in order: once the list shows, a balloon for the second copy
# would have been asked for before it.
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "the error line says it at the opening" wait_until 10 error_line_shown "$(main_window)"
expect_true "no second balloon for the same kind of problem" no_balloon
[ -n "${ENGINE_PROBLEMS_SHOTS:-}" ] && screen_png "$ENGINE_PROBLEMS_SHOTS/list-error.png" --window "$(main_window)"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
unlock_data_folder
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
expect_true "with both copies saved" history_has "second numbat $tag"
expect_true "which app.log said once" file_count_is "$app_log" "A copy is in the history but couldn't be saved" 1

# A damaged history.json at start is kept aside: told once the shell is up, and on the list's line.
printf '{"version": 1, "items": [' >"$data/history.json"
: >"$app_log"
start_bg --background
expect_true "started with a damaged history.json" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "app.log has the reader's words" file_has "$app_log" "history.json in $CLIPBOARD_MANAGER_DATA_DIR is damaged: "
# What the balloon and the list's line say: what happened and what was kept, without the reader's words.
expect_true "app.log has what the user is told" file_has "$app_log" \
  "The history opened without its recent items: history.json was damaged and is kept as history.damaged.json in $CLIPBOARD_MANAGER_DATA_DIR."
expect_true "the damaged file is kept" eval '[ -f "$data/history.damaged.json" ]'
expect_true "a balloon says it" wait_until 20 balloon_shown
picture balloon-open
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its error line says it" wait_until 10 error_line_shown "$(main_window)"
[ -n "${ENGINE_PROBLEMS_SHOTS:-}" ] && screen_png "$ENGINE_PROBLEMS_SHOTS/list-damaged.png" --window "$(main_window)"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
finish
