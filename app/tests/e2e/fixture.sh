#!/usr/bin/env bash
# With the test pasteboard an empty history receives the demo items; a second start leaves a
# history that isn't empty alone, and the real clipboard isn't watched.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
printf '{"keep_all": true}' >"$data/settings.json"

demo_count() { cat "$data"/*.json 2>/dev/null | grep -o "$1" | wc -l; }

for round in 1 2; do
  start_bg
  expect_true "start $round writes the started line" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
  [ "$round" = 1 ] && {
    printf 'not for the test history' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    xclip_pid=$!
    sleep 2
    kill "$xclip_pid" 2>/dev/null
  }
  expect_true "start $round: demo.png written" test -s "$data/demo.png"
  for text in "221 Harbour Street, Glasgow" "Fix the sign-in redirect" "Meeting moved to Thursday at 10:30." "Lisbon"; do
    expect_eq "start $round: demo item \"$text\" once" 1 "$(demo_count "$text")"
  done
  expect_eq "start $round: picture item kept" 1 "$(ls "$data"/images/*.png 2>/dev/null | grep -vc thumb)"
  expect_eq "start $round: real clipboard not recorded" 0 "$(demo_count 'not for the test history')"
  post_message 0x8009 5000 >/dev/null
  wait_pid_for "$last_pid" 20
  expect_eq "start $round: exit code after Quit" 0 "$?"
  sleep 0.5
done
finish
