#!/usr/bin/env bash
# A damaged settings.json pauses recording, and the user ends the pause from the history list: the
# list's line says so in the warning colour, a copy meanwhile stays out of the history, and the
# line's Resume Recording button keeps the settings standing in for the lost ones as the user's own. The next copy is recorded and
# the line is clear again.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
unset CLIPBOARD_MANAGER_FIXTURE

printf '%s' '{"max_items": 20, "keep_all": tru' >"$data/settings.json"
# A history file on disk: the stand-ins keep every copy on disk, as the lost settings may have.
printf '%s' '{"version": 1, "items": []}' >"$data/history.json"
started="started 1.0.2 (202612100745)"
# The list as the user sees it, kept in RESUME_SHOTS when that names a folder.
list_picture() {
  [ -n "${RESUME_SHOTS:-}" ] || return 0
  screen_png "$RESUME_SHOTS/$1.png" --window "$(main_window)"
  return 0
}
settings_kept() { grep -q '"paused": false' "$data/settings.json" 2>/dev/null; }

start_bg --background
pid=$last_pid
expect_true "starts with a damaged settings.json" wait_for_text "$app_log" "$started" 60
expect_true "the pause is in app.log" file_has "$app_log" \
  "Nothing is recorded until you choose Resume Recording on the history list. settings.json was damaged"

# A copy while paused, gone from the clipboard before the resume.
printf '%s' 'copied while paused' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
paused_copy=$!
xdotool mousemove 300 200
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its line says recording is paused" wait_until 10 error_line_shown "$(main_window)"
list_picture paused
kill "$paused_copy" 2>/dev/null
if [ -n "${RESUME_SHOTS:-}" ]; then
  # Settings shows the pause too, in its History section: a picture to look at, then the list again.
  xdotool windowfocus --sync "$(main_window)" 2>/dev/null
  xdotool key ctrl+comma
  sleep 2
  list_picture settings-paused
  post_message 0x8008 5000 >/dev/null
fi
list_shown() { [[ "$(geometry_of "$(main_window)")" == 460x540+* ]]; }
expect_true "the list is on screen, 460 x 540" wait_until 20 list_shown

# The button stands at the right end of the line, whose height follows its text: looked for from the
# window's bottom up, over the empty list, where a click does nothing else.
IFS='x+' read -r ww wh wx wy < <(geometry_of "$(main_window)")
resumed_at=
for dy in $(seq 8 6 200); do
  xdotool mousemove $((wx + ww - 42)) $((wy + wh - dy)) click 1
  if wait_until 1 settings_kept; then resumed_at=$dy; break; fi
done
expect_true "Resume Recording on the line keeps the settings shown, unpaused" test -n "$resumed_at"
[ -n "$resumed_at" ] || echo "clicked from the bottom up at x $((wx + ww - 42)) of the list at $(geometry_of "$(main_window)")"
expect_true "the line is clear again" wait_until 20 eval '! error_line_shown "$(main_window)"'
list_picture resumed

printf '%s' 'copied after the resume' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
resumed_copy=$!
expect_true "a copy is recorded again" wait_until 30 history_has 'copied after the resume'
kill "$resumed_copy" 2>/dev/null
expect_true "the copy made while paused is not" eval '! history_has "copied while paused"'
expect_true "the stand-ins are the user's own: the most items" grep -q '"max_items": 1000' "$data/settings.json"

xdotool key Escape
expect_true "the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
wait_pid_for "$pid" 30
expect_eq "exit code after Quit" 0 "$?"
if [ "$failures" -ne 0 ]; then
  echo "--- waited in $app_log for \"$started\"; it holds:"
  cat "$app_log" 2>/dev/null
  echo "--- settings.json:"
  cat "$data/settings.json" 2>/dev/null
fi
finish
