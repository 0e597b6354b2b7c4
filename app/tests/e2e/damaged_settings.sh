#!/usr/bin/env bash
# A start whose settings.json is damaged: the program starts all the same, keeps the file as
# settings.damaged.json, says so once in app.log, and drops no history item, neither at that start
# (whose default settings would keep only 50 items and none on disk) nor at the next one. Since the
# user may have paused the history, it records nothing until settings are saved again, and each
# start says so: one plain message, in a balloon and on the list's line, which says the pause once,
# also when the message is longer than the balloon holds.
# A damaged windows-settings.json, or one too large to be preferences, is told once too. A start that
# can't go on shows a box that names the folder.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
unset CLIPBOARD_MANAGER_FIXTURE

damaged='{"max_items": 200, "keep_all": tru'

# Items in an item file, or "unreadable".
items_in() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["items"]))' "$1" 2>/dev/null ||
  echo unreadable; }
# The length of a text in UTF-16 units, as a balloon counts them.
units() { python3 -c 'import sys; print(len(sys.argv[1].encode("utf-16-le")) // 2)' "$1"; }
# The pause and what ends it, what happened, what stands in.
paused="Nothing is recorded until you choose Resume Recording on the history list. "
stand_ins="; meanwhile stand-in settings keep all your items and skip passwords."
started="started 1.0.2 (202612100745)"

show_log() {
  echo "--- waited in $app_log for \"$started\" and \"$notice\"; it holds:"
  cat "$app_log" 2>/dev/null || echo "(no app.log)"
}

quit_and_wait() {
  local pid=$1
  expect_true "$2: the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
  wait_pid_for "$pid" 30
  expect_eq "$2: exit code after Quit" 0 "$?"
}

# The top left of the screen (the tray and its balloons) and the list, to look at; kept in
# DAMAGED_SETTINGS_SHOTS when that names a folder.
pictures() {
  [ -n "${DAMAGED_SETTINGS_SHOTS:-}" ] || return 0
  screen_png "$DAMAGED_SETTINGS_SHOTS/$1-balloon.png" 1100x160+0+0
  return 0
}
list_picture() {
  [ -n "${DAMAGED_SETTINGS_SHOTS:-}" ] || return 0
  screen_png "$DAMAGED_SETTINGS_SHOTS/$1-list.png" --window "$(main_window)"
  return 0
}
# line_starts_below WINDOW Y: the list's line (light theme, 460 x 540 at 100 %) has no text in the
# warning colour above Y.
line_starts_below() {
  screen_png "$scratch/list.ppm" --window "$1" &&
    [ "$(python3 "$(dirname "${BASH_SOURCE[0]}")/settings_pixels.py" "$scratch/list.ppm" count c96a00 0 0 300 "$2" 40)" -eq 0 ]
}

# Two data folders: one named as a user's is, whose note is longer than a balloon holds, so the
# balloon holds its beginning and the list's line the whole; and the scratch one, whose note the
# balloon holds whole (the next start goes on with it).
for folder in "$scratch/AppData/Roaming/Tavrin Clipboard Manager" "$data"; do
  case $folder in "$data") round=short ;; *) round=long ;; esac
  mkdir -p "$folder"
  export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$folder")
  printf '%s' "$damaged" >"$folder/settings.json"
  # 120 unpinned items, more than the default limit of 50, and one pinned item.
  write_text_items "$folder" e2e0000 120 500
  rm -f "$app_log"
  # The reader's words go to app.log alone; the notice says what became of the file.
  notice="settings.json in $CLIPBOARD_MANAGER_DATA_DIR is damaged: "
  kept="${paused}settings.json was damaged and is kept as settings.damaged.json in $CLIPBOARD_MANAGER_DATA_DIR${stand_ins}"
  if [ $round = long ]; then
    expect_true "$round: the note is longer than a balloon holds ($(units "$kept") units)" test "$(units "$kept")" -gt 255
  else
    expect_true "$round: a balloon holds the note whole ($(units "$kept") units)" test "$(units "$kept")" -le 255
  fi

  start_bg --background
  first=$last_pid
  expect_true "$round: starts with a damaged settings.json" wait_for_text "$app_log" "$started" 60
  expect_eq "$round: no start-up error" 0 "$(grep -c "couldn't start" "$app_log")"
  expect_eq "$round: the damaged file is kept as settings.damaged.json" "$damaged" \
    "$(cat "$folder/settings.damaged.json" 2>/dev/null)"
  expect_true "$round: settings.json itself is not written" test ! -e "$folder/settings.json"
  expect_eq "$round: the reader's words name the file and its folder, once" 1 "$(grep -cF -- "$notice" "$app_log")"
  expect_eq "$round: the notice says the pause and what ends it, what was kept, and what stands in" 1 \
    "$(grep -cF -- "$kept" "$app_log")"
  expect_eq "$round: every unpinned item is still in history.json" 120 "$(items_in "$folder/history.json")"
  expect_eq "$round: the pinned item is still in pinned.json" 1 "$(items_in "$folder/pinned.json")"
  expect_true "$round: a balloon tells the user" wait_until 20 balloon_shown
  pictures "settings-damaged-$round"
  post_message 0x8008 5000 >/dev/null
  expect_true "$round: the list opens" wait_until 20 is_mapped
  expect_true "$round: its line says it" wait_until 10 error_line_shown "$(main_window)"
  # Said once, in the note (six lines, from 465 down); the pause sentence before it took six
  # more, from 412.
  expect_true "$round: the line says the pause once" line_starts_below "$(main_window)" 440
  list_picture "settings-damaged-$round"
  xdotool key Escape
  expect_true "$round: Esc hides the list" wait_until 20 eval '! is_mapped'
  quit_and_wait "$first" "$round: first start"
done
still_missing="${paused}settings.json in $CLIPBOARD_MANAGER_DATA_DIR is missing since a damaged one was kept aside\
${stand_ins}"

# The next start finds only the file kept aside: still nothing dropped, and the pause said again.
start_bg --background
second=$last_pid
expect_true "starts again" wait_for_count "$app_log" "$started" 2 60
expect_eq "history.json after the second start" 120 "$(items_in "$data/history.json")"
expect_eq "the damage is not told again" 1 "$(grep -cF -- "$notice" "$app_log")"
expect_true "the pause is told again" wait_for_text "$app_log" "$still_missing" 20
expect_eq "settings.damaged.json is kept" "$damaged" "$(cat "$data/settings.damaged.json" 2>/dev/null)"
quit_and_wait "$second" "second start"

# A windows-settings.json that can't be used, damaged or larger than any preferences file, puts every
# preference back to its default (update checks on, quick paste on, the skipped version gone): the
# user is told once, as of a damaged history file, by a balloon and on the list's error line, and the
# file is kept aside byte for byte, not saved over. The next start says nothing. Each case has a data
# folder of its own, so that nothing else has a balloon to show.
# prefs_rounds NAME FOLDER LOG_WORDS: FOLDER/windows-settings.json is written, a copy of it in $scratch/NAME.json.
prefs_rounds() {
  local name=$1 folder=$2 words=$3 round pid
  export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$folder")
  for round in told again; do
    : >"$app_log"
    start_bg --background
    pid=$last_pid
    expect_true "$name, $round: starts" wait_for_text "$app_log" "$started" 60
    if [ $round = told ]; then
      expect_true "$name: app.log has the reader's words" file_has "$app_log" "$words"
      expect_true "$name: the file is kept byte for byte" \
        cmp -s "$scratch/$name.json" "$folder/windows-settings.damaged.json"
      expect_true "$name: a balloon tells the user" wait_until 20 balloon_shown
      pictures "prefs-$name"
    fi
    # The shell handles its messages in order: once the list shows, a balloon asked for at the start
    # was handled before.
    post_message 0x8008 5000 >/dev/null
    expect_true "$name, $round: the list opens" wait_until 20 is_mapped
    if [ $round = told ]; then
      expect_true "$name: its error line says it" wait_until 10 error_line_shown "$(main_window)"
    else
      expect_true "$name: no balloon at the next start" no_balloon
      expect_true "$name: and no error line" eval '! error_line_shown "$(main_window)"'
    fi
    list_picture "prefs-$name-$round"
    xdotool key Escape
    expect_true "$name, $round: Esc hides the list" wait_until 20 eval '! is_mapped'
    quit_and_wait "$pid" "$name, $round start with its own preferences"
  done
  expect_eq "$name: the next start finds nothing to tell" 0 "$(grep -c "couldn't read the preferences" "$app_log")"
  expect_true "$name: the kept file is still as it was" \
    cmp -s "$scratch/$name.json" "$folder/windows-settings.damaged.json"
}

prefs_data="$scratch/Préférences"
mkdir -p "$prefs_data"
printf '%s' '{"version": 1, "check_updates": false, "quick_paste": false, "skipped_version": "9.9.9", ' \
  >"$scratch/damaged.json"
cp "$scratch/damaged.json" "$prefs_data/windows-settings.json"
prefs_rounds damaged "$prefs_data" "couldn't read the preferences: windows-settings.json is damaged ("

# A valid file of 10 MB, one unknown key filling it out: not read at all.
large_data="$scratch/Trop grand"
mkdir -p "$large_data"
python3 -c 'import sys; head = "{\"version\": 1, \"quick_paste\": false, \"future\": \""
sys.stdout.write(head + "x" * (10485760 - len(head) - 2) + "\"}")' >"$scratch/large.json"
cp "$scratch/large.json" "$large_data/windows-settings.json"
prefs_rounds large "$large_data" "couldn't read the preferences: windows-settings.json holds 10485760 bytes, \
more than the 1048576 a preferences file may hold; it is kept as windows-settings.damaged.json"

# What still stops a start names the place: a file where the picture folder belongs.
blocked="$scratch/Blocké"
mkdir -p "$blocked"
printf 'not a folder' >"$blocked/images"
export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$blocked")
start_bg --background
third=$last_pid
box_shown() { [ -n "$(window_named 'Tavrin Clipboard Manager')" ]; }
expect_true "a start that can't make the picture folder shows its box" wait_until 60 box_shown
folder_error="couldn't start: The history's picture folder $CLIPBOARD_MANAGER_DATA_DIR\\images can't be made: "
expect_true "the start-up error names the folder" file_has "$app_log" "$folder_error"
chosen="The data folder $CLIPBOARD_MANAGER_DATA_DIR was chosen with CLIPBOARD_MANAGER_DATA_DIR."
expect_true "and the data folder, chosen with CLIPBOARD_MANAGER_DATA_DIR" file_has "$app_log" "$chosen"
expect_eq "without an error number" 0 "$(grep "couldn't start" "$app_log" | grep -c "os error")"
xdotool key --window "$(window_named 'Tavrin Clipboard Manager')" Return 2>/dev/null
wait_pid_for "$third" 30
expect_eq "exit code after the box is closed" 1 "$?"

[ "$failures" -eq 0 ] || show_log
finish
