#!/usr/bin/env bash
# The Preview's Delete end to end. With a Recycle Bin (Wine keeps it under XDG_DATA_HOME, here in
# the scratch folder): Delete asks first, then moves the screenshot to the Recycle Bin and closes
# the Preview. Without one (XDG_DATA_HOME where no folder can be made, as a network folder has no
# Recycle Bin): after the first Yes the file is not deleted for good unasked; the second question
# answered No keeps the file and the Preview, answered Yes deletes it and closes the Preview. The
# end of the Windows session while the question is open closes it and quits in order.
# With a screenshot's name made a link to a document of the user's (ln -s, which Wine reads as a
# plain file), Delete asks nothing, leaves the link and the document as they are, with or without a
# Recycle Bin, and the Preview stays open and says so at once in its status line.
# Each question is looked at on the screen: its face and its text are drawn (the first run in the
# light theme at 96 DPI, the second in the dark theme at 144 DPI).
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

shots="$scratch/shots"
capture_log="$cache/Logs/capture.log"
shots_win=$(win_path "$shots")
printf '{"version": 1, "screenshot": {"folder": "%s", "thumbnail": 30, "sound": false, "copy": false}}' \
  "${shots_win//\\/\\\\}" >"$data/windows-settings.json"
shot_png() { find "$shots" -maxdepth 1 -type f -name '*.png' | sort | tail -n 1; }
thumb() { window_named 'Capture thumbnail'; }
# Snapshots of the screen for a look at the questions: $scratch is removed, so they go to the
# folder named by PREVIEW_DELETE_SHOTS when it is set.
look() { [ -n "${PREVIEW_DELETE_SHOTS:-}" ] && ffmpeg -loglevel error -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 -y "$PREVIEW_DELETE_SHOTS/$1.png"; return 0; }

# screenshot_in_preview N: takes the Nth screenshot, clicks its thumbnail and waits for the Preview.
screenshot_in_preview() {
  post_message 0x0312 5000 2 >/dev/null
  expect_true "$1: the shortcut opens the overlay" wait_until 20 overlay_shown
  xdotool mousemove 300 200 mousedown 1 mousemove 700 500 mousemove 1099 699 mouseup 1
  expect_true "$1: the screenshot is saved" wait_for_count "$capture_log" "screenshot 800x500 saved to" "$1" 20
  file=$(shot_png)
  shot_name=$(basename "$file")
  expect_true "$1: the thumbnail shows" wait_until 10 eval '[ -n "$(thumb)" ]'
  # Without it there is nothing to click: the script ends here and says what it saw.
  local id
  id=$(thumb)
  [ -n "$id" ] || fail_now "$1: no thumbnail to click"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  expect_true "$1: a click opens the Preview" wait_until 10 eval '[ -n "$(preview)" ]'
}
preview() { window_named "$shot_name"; }
question() { window_named "$1"; }

# A document of the user's, for a capture's name to be made a link to.
document="$scratch/Documents/report.docx"
mkdir -p "$scratch/Documents"
head -c 5242880 /dev/urandom >"$document"
document_sum=$(sha256sum <"$document")
document_whole() { [ "$(sha256sum <"$document")" = "$document_sum" ]; }
# linked_in_preview N: the Nth screenshot in the Preview, its name then made a link to the document.
linked_in_preview() {
  screenshot_in_preview "$1"
  ln -sfn "$document" "$file"
}
# error_pixels: how many pixels of the Preview are of the red of an error line (either theme: text
# drawn at 144 DPI never covers a pixel whole, so the theme's colour itself seldom shows).
error_pixels() {
  screen_png "$scratch/preview.ppm" --window "$(preview)" 2>/dev/null || return 1
  python3 - "$scratch/preview.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
print(sum(1 for r, g, b in zip(pixels[0::3], pixels[1::3], pixels[2::3]) if r > g + 60 and r > b + 60))
PY
}
# status_said BEFORE: more red pixels than BEFORE, by a line of text's worth.
status_said() { [ "$(error_pixels)" -gt $(($1 + 40)) ]; }
# expect_link_left NAME SHOT: Delete leaves the link unasked (a question left open would keep the
# log from telling), the link and the document stay, the Preview too, and its status line says so
# in the error colour (for 6 s: looked at first).
expect_link_left() {
  local before told
  before=$(error_pixels)
  told=$(lines_with "$app_log" "didn't delete ")
  # The Delete key until the Preview tells (a new window may not take keys at once under load).
  left_unasked() {
    file_count_over "$app_log" "didn't delete " "$told" && return 0
    [ -z "$(question Delete)" ] && xdotool key --window "$(preview)" Delete
    false
  }
  xdotool windowactivate --sync "$(preview)" 2>/dev/null || true
  expect_true "$1: Delete leaves the link at once" wait_until 20 left_unasked
  expect_true "$1: asking nothing" eval '[ -z "$(question Delete)" ] && [ -z "$(question "Confirm file deletion")" ]'
  expect_true "$1: and says so in its status line" wait_until 10 status_said "${before:-0}"
  look "$2"
  expect_true "$1: the link stays" test -L "$file"
  expect_true "$1: the document keeps its bytes" document_whole
  expect_true "$1: the Preview stays" test -n "$(preview)"
}

# press_delete: the Delete key in the Preview, until its question shows (a new window may not take
# keys at once under load).
press_delete() {
  asked() { [ -n "$(question Delete)" ] || { xdotool key --window "$(preview)" Delete; false; }; }
  xdotool windowactivate --sync "$(preview)" 2>/dev/null || true
  wait_until 20 asked
}
# question_drawn TITLE: the question's window shows its face with text on it (dialog_drawn).
question_drawn() { dialog_drawn "$(question "$1")"; }
# answer_delete: the confirming button of the task dialog "Delete", left of Cancel, its default:
# a click on the dialog's text gives it the keyboard, then Shift+Tab and Enter.
answer_delete() {
  eval "$(xdotool getwindowgeometry --shell "$(question Delete)")"
  xdotool mousemove $((X + 20)) $((Y + 12)) click 1 sleep 0.3 key shift+Tab Return
}

# --- With a Recycle Bin ---
export XDG_DATA_HOME="$scratch/xdg"
mkdir -p "$XDG_DATA_HOME"  # Wine makes its Trash folder in it, not the folder itself
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
screenshot_in_preview 1
look "preview"
expect_true "with a Recycle Bin: Delete asks first" press_delete
expect_true "the question is drawn, with its text" wait_until 20 question_drawn Delete
look "delete-question"
answer_delete
expect_true "the screenshot leaves its folder" wait_until 20 eval '[ ! -e "$file" ]'
expect_true "for the Recycle Bin" test -f "$XDG_DATA_HOME/Trash/files/$shot_name"
expect_true "the Preview closes" wait_until 20 eval '[ -z "$(preview)" ]'

linked_in_preview 2
expect_link_left "a link, with a Recycle Bin" "link-left"
expect_true "nothing more went to the Recycle Bin" eval '[ "$(ls -A "$XDG_DATA_HOME/Trash/files" | wc -l)" -eq 1 ]'
[ "$failures" -eq 0 ] || { echo "the folder: $(ls -A "$shots")"; echo "the Recycle Bin: $(ls -A "$XDG_DATA_HOME/Trash/files" 2>&1)"; }
post_message 0x8009 >/dev/null
wait_pid_for "$last_pid" 20 >/dev/null 2>&1

# --- Without a Recycle Bin, in the dark theme at 144 DPI ---
export XDG_DATA_HOME=/proc/tavrin-no-trash
"$WINE_RUN" --prefix="$PREFIX" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
"$WINE_RUN" --prefix="$PREFIX" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
  /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
start_bg --background
expect_true "started again" wait_for_count "$app_log" "started " 2 45
screenshot_in_preview 3

# The Delete button's hover text doesn't stay on screen beside the question: the Preview's last
# frame, which shows while the question is up, is drawn without it. What the hover text covers
# (above the toolbar's right end) is compared with the same place before the pointer came.
eval "$(xdotool getwindowgeometry --shell "$(preview)")"
delete_x=$((X + WIDTH - 60 * 3 / 2)) delete_y=$((Y + HEIGHT - 32 * 3 / 2))
above_delete="$((320 * 3 / 2))x$((50 * 3 / 2))+$((X + WIDTH - 320 * 3 / 2))+$((Y + HEIGHT - 66 * 3 / 2 - 50 * 3 / 2))"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 80))
nap 1
screen_png "$scratch/before.ppm" "$above_delete"
differs_from_before() {
  screen_png "$scratch/now.ppm" "$above_delete" && ! cmp -s "$scratch/before.ppm" "$scratch/now.ppm"
}
xdotool mousemove "$delete_x" "$delete_y"
expect_true "the pointer on Delete shows its hover text" wait_until 10 differs_from_before
look "delete-hover"
xdotool click 1
expect_true "a click on Delete asks" wait_until 20 eval '[ -n "$(question Delete)" ]'
expect_true "the question is drawn" wait_until 20 question_drawn Delete
look "delete-question-after-hover"
expect_true "and no hover text stands beside it" eval '! differs_from_before'
xdotool key --window "$(question Delete)" Escape
expect_true "Esc cancels the question" wait_until 20 eval '[ -z "$(question Delete)" ]'
expect_true "and keeps the file" test -f "$file"

expect_true "without a Recycle Bin: Delete asks first" press_delete
expect_true "the question is drawn at 144 DPI, with its text" wait_until 20 question_drawn Delete
look "delete-question-144"
answer_delete
expect_true "then asks before deleting for good" wait_until 20 eval '[ -n "$(question "Confirm file deletion")" ]'
look "delete-for-good-question"
expect_true "the file is still there while it asks" test -f "$file"
xdotool key --window "$(question "Confirm file deletion")" n
expect_true "No closes the question" wait_until 20 eval '[ -z "$(question "Confirm file deletion")" ]'
expect_true "No keeps the file" test -f "$file"
expect_true "No keeps the Preview" test -n "$(preview)"
expect_true "a second Delete asks first" press_delete
answer_delete
expect_true "and asks again before deleting for good" wait_until 20 eval '[ -n "$(question "Confirm file deletion")" ]'
xdotool key --window "$(question "Confirm file deletion")" y
expect_true "Yes deletes the file" wait_until 20 eval '[ ! -e "$file" ]'
expect_true "and closes the Preview" wait_until 20 eval '[ -z "$(preview)" ]'

linked_in_preview 4
expect_link_left "a link, without a Recycle Bin" "link-left-144"

# --- The Windows session ends while the question is open ---
# The question holds a frame of the windows' thread open: it closes as Cancel does, the frame ends,
# and the program quits in order within the time the end of the session gives.
screenshot_in_preview 5
expect_true "the session's end: Delete asks first" press_delete
"$WINE_RUN" --prefix="$PREFIX" wineboot.exe --end-session </dev/null >"$scratch/wineboot.log" 2>&1
expect_orderly_quit "the end of the session with the question open" "$last_pid" 30
expect_true "the screenshot stays" test -f "$file"
finish
