#!/usr/bin/env bash
# Quit while the history can't be saved (its folder made immutable, as a full disk or a read-only
# folder would be): before the program ends it says on screen what would be lost and why, with Try
# Again and Quit Anyway, while its icon is still there. A start of the program meanwhile brings the
# question back to the front and ends, with no word of a copy that doesn't answer. It goes on trying
# meanwhile: once the folder can be written again the question goes by itself and the quit ends in
# order, with the copies on disk. Try Again asks again while nothing can be written; Quit Anyway ends
# the program, and app.log says what was lost. The failed saves are said once in app.log while they
# last, not once a copy. With the default settings (the history not kept on disk) a picture whose
# files can't be written is asked about at no quit: no file would name it after the end.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all
mkdir -p "$data/images"
tag=$RANDOM$RANDOM
unsaved_line="A copy is in the history but couldn't be saved"

copy_text() { printf '%s' "$1" | xclip_copy; }
# A picture of the question to look at, kept in QUIT_UNSAVED_SHOTS when that names a folder.
picture() {
  [ -n "${QUIT_UNSAVED_SHOTS:-}" ] && screen_png "$QUIT_UNSAVED_SHOTS/$1.png" --window "$(quit_question)" >/dev/null 2>&1
  return 0
}
running() { kill -0 "$last_pid" 2>/dev/null; }
question_in_front() { [ "$(foreground 1)" = "Tavrin Clipboard Manager" ]; }
cover_in_front() { [ "$(foreground 1)" = "Cover" ]; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
copy_text "before $tag"
expect_true "a copy is saved" wait_until 30 history_has "before $tag"

lock_data_folder "$data/images"
copy_text "first unsaved $tag"
expect_true "a copy that can't be saved is said in app.log" wait_for_text "$app_log" "$unsaved_line: " 30
copy_text "second unsaved $tag"
expect_true "a second copy is read" copy_read

post_message 0x8009 5000 >/dev/null
expect_true "Quit asks first" wait_until 30 quit_question_shown
expect_true "app.log says what would be lost" \
  file_has "$app_log" "quit: 2 copied texts are not saved; asking what to do"
expect_eq "the failed saves were said once" 1 "$(lines_with "$app_log" "$unsaved_line")"
expect_true "the icon is still there" tray_shown
picture question
nap 3
expect_true "the program waits for the answer" running
expect_true "and asks still" quit_question_shown

# The user goes to another window, and starts the program again. (Wine without a window manager
# makes the question the foreground window but doesn't raise it on the screen: the foreground is
# what is looked at.)
use_edit_window
setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" --cover </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "another window is in front of the question" wait_until 30 cover_in_front
first=$last_pid
start_bg --background
second=$last_pid
last_pid=$first
wait_pid_for "$second" 60
expect_eq "a start while the question is open ends with" 0 "$?"
expect_true "and brings the question to the front" wait_until 20 question_in_front
expect_eq "no word of a copy that doesn't answer" 0 "$(lines_with "$app_log" "couldn't start")"
expect_eq "nor a second copy" 1 "$(lines_with "$app_log" "started ")"
expect_true "the program still asks" quit_question_shown
"$WINE_RUN" --prefix="$PREFIX" "$HELPER" --close Cover >/dev/null 2>&1

unlock_data_folder
expect_true "once the folder can be written, the question goes by itself" wait_until 30 eval '! quit_question_shown'
expect_orderly_quit "the quit ends" "$last_pid" 30
expect_true "the history is saved again" file_has "$app_log" "The history is saved again"
expect_true "with the first copy" history_has "first unsaved $tag"
expect_true "and the second" history_has "second unsaved $tag"

# Try Again while nothing can be written asks again; Quit Anyway ends the program. (The start may
# record once more what Wine's clipboard still holds: the count of copies isn't looked at.)
kill "$xclip_pid" 2>/dev/null
xclip_pid=
: >"$app_log"
lock_data_folder "$data/images"
start_bg --background
expect_true "started again" wait_for_text "$app_log" "started " 45
copy_text "lost $tag"
expect_true "a copy that can't be saved" wait_for_text "$app_log" "$unsaved_line: " 30
post_message 0x8009 5000 >/dev/null
asking="not saved; asking what to do"
expect_true "Quit asks" wait_for_count "$app_log" "$asking" 1 30
expect_true "on screen" wait_until 30 quit_question_shown
click_try_again
expect_true "Try Again tries, and asks again" wait_for_count "$app_log" "$asking" 2 30
expect_true "on screen" wait_until 30 quit_question_shown
click_quit_anyway
expect_orderly_quit "Quit Anyway ends the program" "$last_pid" 30
expect_true "app.log says it was chosen" file_has "$app_log" "quit anyway: "
lost=$(grep -c "The history couldn't be saved as it closed, so [0-9]* copied texts\? \(is\|are\) lost: Couldn't write the history files in" "$app_log")
expect_eq "and what was lost" 1 "$lost"

# The default settings: an unpinned picture is named by no file after the end, so a picture whose
# files can't be written isn't asked about, nor said to be lost.
unlock_data_folder
kill "$xclip_pid" 2>/dev/null
xclip_pid=
rm -f "$data/settings.json" "$data/history.json"
: >"$app_log"
start_bg --background
expect_true "started with the default settings" wait_for_text "$app_log" "started " 45
make_png "$scratch/picture.png" 7
lock_data_folder "$data/images"
xclip_copy -t image/png -i "$scratch/picture.png"
expect_true "a picture whose files can't be written" wait_for_text "$app_log" "$unsaved_line: " 30
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "Quit doesn't ask" "$last_pid" 30
expect_eq "nothing asked" 0 "$(lines_with "$app_log" "asking what to do")"
expect_eq "nothing said lost" 0 "$(lines_with "$app_log" "as it closed")"
finish
