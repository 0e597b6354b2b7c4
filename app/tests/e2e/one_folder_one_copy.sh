#!/usr/bin/env bash
# One data folder, one copy, however each start names it: without CLIPBOARD_MANAGER_DATA_DIR (the
# default folder, %APPDATA%\Tavrin\Clipboard Manager) or with the variable naming that folder, in
# other letter case, with a trailing backslash or through a linked folder; and a folder of its own
# named in two such ways, or with the prefixes Windows takes ("\??\", "\\?\", "\\.\"), or relative
# to the current folder or to its drive's. The second start finds the first copy, which shows its
# history, and ends with 0, so two copies never save over each other's files.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

unset CLIPBOARD_MANAGER_FIXTURE
# A copy on the default folder checks for updates by itself: never within the test, and never online.
export CLIPBOARD_MANAGER_UPDATE_DELAY=3600
export CLIPBOARD_MANAGER_BASE_URL=http://127.0.0.1:9/
started="started 1.0.2 (202612100745)"
own=$CLIPBOARD_MANAGER_DATA_DIR

# The data folder for what follows: a value of the variable, or "-" for none.
use_folder() {
  if [ "$1" = - ]; then unset CLIPBOARD_MANAGER_DATA_DIR; else export CLIPBOARD_MANAGER_DATA_DIR=$1; fi
}
use_folder -
default_win=$(post_message --data-dir)
default_unix=$PREFIX/drive_c/${default_win#C:\\}
default_unix=${default_unix//\\//}
expect_true "the default data folder is in the prefix" test -d "$default_unix"
ln -s "$default_unix" "$scratch/default-link"
ln -s "$data" "$scratch/own-link"
# Upper case for the ASCII letters alone (Wine compares other letters' case as Windows does, but
# the test needn't rely on it).
upper() { LC_ALL=C tr 'a-z' 'A-Z' <<<"$1"; }

map_state() { window_info "$(main_window)" | awk '/Map State:/ { print $3 }'; }
is_state() { [ "$(map_state)" = "$1" ]; }
second_over() { ! kill -0 "$second" 2>/dev/null || file_count_is "$app_log" "$started" "$((before + 2))"; }

# NAME FIRST SECOND: a copy started on FIRST, then a start on SECOND.
one_copy() {
  local name=$1 first second before code
  before=$(lines_with "$app_log" "$started")
  use_folder "$2"
  start_bg --background
  first=$last_pid
  expect_true "$name: the first copy starts" wait_for_count "$app_log" "$started" $((before + 1)) 45
  expect_true "$name: its main window exists, hidden" wait_until 20 is_state IsUnMapped
  use_folder "$3"
  start_bg --background
  second=$last_pid
  wait_until 60 second_over
  if kill -0 "$second" 2>/dev/null; then
    expect_eq "$name: the second start ends" "ended" "runs beside the first"
    post_message 0x8009 5000 >/dev/null
    wait_pid_for "$second" 20 || kill -- "-$second" 2>/dev/null
  else
    wait "$second"
    expect_eq "$name: the second start ends with" 0 "$?"
  fi
  expect_eq "$name: started lines" $((before + 1)) "$(lines_with "$app_log" "$started")"
  expect_true "$name: the first copy shows its history" wait_until 20 is_state IsViewable
  use_folder "$2"
  expect_true "$name: the first copy takes Quit" test -n "$(post_message 0x8009 5000)"
  expect_orderly_quit "$name: the first copy's Quit" "$first" 30
}

one_copy "the variable naming the default folder" - "$default_win"
one_copy "the default folder after the variable named it" "$(upper "$default_win")\\" -
one_copy "the default folder through a link" - "$(win_path "$scratch/default-link")"
one_copy "a folder in other case" "$own" "$(upper "$own")"
one_copy "a folder with a trailing backslash" "$own" "$own\\"
one_copy "a folder through a link" "$(win_path "$scratch/own-link")\\" "$own"
# Each copy starts in the script's current folder, and so does the helper that finds it.
cd "$scratch" || fail_now "cd $scratch"
name=${data##*/}
one_copy "a folder with the NT prefix" "$own" "\\??\\$own"
one_copy "a folder with the extended-length prefix, then the NT one" "\\\\?\\$own" "\\??\\$(upper "$own")"
one_copy "a folder relative to the current folder" "$name" "$own"
one_copy "a folder relative to its drive's current folder" "\\\\.\\$own" "${own%%:*}:$name"
finish
