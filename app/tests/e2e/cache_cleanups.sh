#!/usr/bin/env bash
# The cache folder may be one the user keeps other things in (CLIPBOARD_MANAGER_CACHE_DIR), with
# folders named Updates and Captures of their own. The start's clean-up of Updates removes only a
# staged program and its folder and installed.json; a screenshot that is copied but not saved
# removes only the copies it kept (listed in kept-copies.txt) older than a day from Captures, not a
# user's screenshot of the same name's shape. Everything else in both stays, and each
# clean-up names what it removed in one log line.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

updates="$cache/Updates"
captures="$cache/Captures"
updates_log="$cache/Logs/updates.log"
capture_log="$cache/Logs/capture.log"
program="Tavrin Clipboard Manager.exe"

# The program's own leftovers.
mkdir -p "$updates/1.0.3-202612150000" "$updates/1.0.4-202612160000" "$captures"
printf 'staged' >"$updates/1.0.3-202612150000/$program"
printf 'staged' >"$updates/1.0.4-202612160000/$program"
printf '{"build":1,"from":"0.9","notes":[],"to":"0.9.1"}' >"$updates/installed.json"
old_copy="Screenshot 2020-01-01 101010.png"
old_numbered="Screenshot 2020-01-01 101010 (2).png"
new_copy="Screenshot 2020-01-02 101010.png"
printf 'kept' >"$captures/$old_copy"
printf 'kept' >"$captures/$old_numbered"
printf 'kept' >"$captures/$new_copy"
touch -d '3 days ago' "$captures/$old_copy" "$captures/$old_numbered"
# The list of the copies the program kept, with their sizes: only these are ever deleted.
printf '4 %s\n' "$old_copy" "$old_numbered" "$new_copy" >"$captures/kept-copies.txt"

# The user's own things, old ones too.
mine=(
  "$updates/1.0.4-202612160000/notes.txt"
  "$updates/KB5034441/setup.exe"
  "$updates/2024-1/holiday.jpg"
  "$updates/Backups/$program"
  "$updates/readme.txt"
  "$captures/Game 2020-01-01 10-10-10.mp4"
  "$captures/notes.txt"
  "$captures/Screenshot 2020-01-01 101010.jpg"
  "$captures/Screenshot 2020-01-01 111111.png"
  "$captures/Clips/clip.mp4"
)
for f in "${mine[@]}"; do
  mkdir -p "$(dirname "$f")"
  printf 'mine' >"$f"
  touch -d '30 days ago' "$f"
done
touch -d '30 days ago' "$captures/Clips"

all_mine_there() {
  local f
  for f in "${mine[@]}"; do
    [ "$(cat "$f" 2>/dev/null)" = mine ] || { echo "  gone or changed: $f"; return 1; }
  done
}

# A screenshot copied, not saved, with a thumbnail: its kept copy goes to Captures.
printf '{"version": 1, "screenshot": {"copy": true, "save": false, "thumbnail": 5, "sound": false}}' \
  >"$data/windows-settings.json"

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
updates_win="$CLIPBOARD_MANAGER_CACHE_DIR\\Updates"
expect_true "updates.log names what the start's clean-up removed" file_has "$updates_log" \
  "removed from $updates_win: installed.json, "
line=$(grep -F "removed from $updates_win: " "$updates_log" | tr -d '\r' | sed 's/^.* removed from /removed from /')
line_names() { grep -qF -- "$1" <<<"$line"; }
for removed in "1.0.3-202612150000\\$program" "1.0.3-202612150000" "1.0.4-202612160000\\$program"; do
  expect_true "the line names $removed" line_names "$removed"
done
expect_eq "one line for the clean-up" 1 "$(grep -cF "removed from $updates_win" "$updates_log")"
expect_true "the staged programs are gone" \
  eval '[ ! -e "$updates/1.0.3-202612150000" ] && [ ! -e "$updates/1.0.4-202612160000/$program" ] && [ ! -e "$updates/installed.json" ]'
expect_true "everything else in Updates is still there" all_mine_there

post_message 0x0312 5000 2 >/dev/null
expect_true "WM_HOTKEY 2 opens the overlay" wait_until 20 overlay_shown
xdotool mousemove 300 200 mousedown 1 mousemove 400 260 mousemove 499 349 mouseup 1
captures_win="$CLIPBOARD_MANAGER_CACHE_DIR\\Captures"
expect_true "capture.log names the old kept copies it removed" wait_for_text "$capture_log" \
  "removed from $captures_win: " 20
line=$(grep -F "removed from $captures_win: " "$capture_log" | tr -d '\r' | sed 's/^.* removed from /removed from /')
expect_true "the line names $old_copy" line_names "$old_copy"
expect_true "the line names $old_numbered" line_names "$old_numbered"
expect_eq "and nothing else" "removed from $captures_win: " \
  "$(sed -e "s/$old_copy//" -e "s/$old_numbered//" -e 's/, //' <<<"$line")"
expect_true "the old kept copies are gone" eval '[ ! -e "$captures/$old_copy" ] && [ ! -e "$captures/$old_numbered" ]'
expect_eq "a kept copy from within a day stays" kept "$(cat "$captures/$new_copy" 2>/dev/null)"
kept_now() { find "$captures" -maxdepth 1 -type f -name 'Screenshot *.png' -newer "$captures/$new_copy" | grep -q .; }
expect_true "the new screenshot's copy is kept" wait_until 10 kept_now
expect_true "everything else in Captures and Updates is still there" all_mine_there

post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 30 >/dev/null'
finish
