#!/usr/bin/env bash
# The first look at the clipboard after a start. A rich text (RTF and HTML) pasted as plain text
# through the list (Alt+Enter) is on the clipboard as the program put it there: after Quit and a new
# start the item still has its RTF, HTML, source and count. A token deleted from the list while it
# is on the clipboard stays out of the history after the next start, until it is copied again.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all

tag=$RANDOM$RANDOM
letter="Best regards, Ada $tag"
token="token-7f3a-$tag"

# item_field TEXT FIELD: that field of the item with that text in history.json, "-" when the item
# has no such field; nothing when there is no such item.
item_field() {
  python3 - "$data/history.json" "$1" "$2" 2>/dev/null <<'PY'
import json, sys
for item in json.load(open(sys.argv[1], encoding="utf-8"))["items"]:
    if item.get("text") == sys.argv[2]:
        print(item.get(sys.argv[3], "-"))
PY
}
has_field() { local v; v=$(item_field "$1" "$2"); [ -n "$v" ] && [ "$v" != "-" ]; }
in_history() { grep -qF -- "$1" "$data/history.json" 2>/dev/null; }

starts=0
start_program() {
  start_bg --background
  starts=$((starts + 1))
  wait_for_count "$app_log" "started 1.0.2 (202612100745)" "$starts" 45 || fail_now "start $starts"
}
quit_program() {
  post_message 0x8009 5000 >/dev/null
  wait_pid_for "$last_pid" 30
  expect_eq "Quit ends start $starts with 0" 0 "$?"
}
# copy_with_xclip TEXT: an X program copies TEXT and serves it until another copy takes its place.
copy_with_xclip() {
  printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  started_pids+=($!)
}
# A copy made after the start is recorded: the first look at the clipboard, at the start, is over.
first_look_over() {
  copy_with_xclip "$1"
  expect_true "\"$1\" is recorded" wait_until 20 in_history "$1"
}
# show_list SEARCH: the list at the pointer, filtered.
show_list() {
  xdotool mousemove 700 300
  post_message 0x8008 5000 >/dev/null
  wait_until 20 is_mapped || fail_now "the list is shown"
  sleep 0.5
  xdotool type --delay 40 "$1"
  sleep 0.5
}
clipboard_targets() { xclip -o -selection clipboard -t TARGETS 2>/dev/null; }
plain_on_clipboard() {
  [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && ! clipboard_targets | grep -qi -e rtf -e 'rich text'
}

# --- A rich text pasted as plain text keeps its formatting in the history across a start ---
start_program
run_helper --copy "$letter" "{\\rtf1 $letter}" "<p>$letter</p>" >/dev/null
expect_eq "another program copies the rich text" 0 "$?"
expect_true "it is recorded with its RTF" wait_until 20 has_field "$letter" rtf
expect_true "and its HTML" has_field "$letter" html
source_before=$(item_field "$letter" source)
expect_eq "copied once" 1 "$(item_field "$letter" times)"

show_list "regards"
xdotool key alt+Return
expect_true "Alt+Enter puts it on the clipboard as plain text" wait_until 20 plain_on_clipboard "$letter"
expect_true "the list went away" wait_until 10 eval '! is_mapped'
quit_program

start_program
first_look_over "after the first start $tag"
expect_true "the item still has its RTF" has_field "$letter" rtf
expect_true "and its HTML" has_field "$letter" html
expect_eq "its source" "$source_before" "$(item_field "$letter" source)"
expect_eq "and its count" 1 "$(item_field "$letter" times)"

# --- A token deleted while on the clipboard doesn't come back at the next start ---
copy_with_xclip "$token"
expect_true "the token is recorded" wait_until 20 in_history "$token"
show_list "token-7f3a"
xdotool key ctrl+Delete
expect_true "Ctrl+Delete removes it" wait_until 20 eval '! in_history "$token"'
quit_program

start_program
first_look_over "after the second start $tag"
expect_true "the token stayed out of the history" eval '! in_history "$token"'
copy_with_xclip "$token"
expect_true "copied again, it is recorded" wait_until 20 in_history "$token"
quit_program
finish
