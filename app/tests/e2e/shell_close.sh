#!/usr/bin/env bash
# Whatever ends the shell window's loop ends the program as Quit does: taskkill without /f (a
# WM_CLOSE), and a WM_QUIT or WM_DESTROY posted by another process. No copy stays behind without
# icon and shortcuts while holding the single-instance name, so the next start runs. A WM_QUIT
# posted to the main window ends the GUI's loop: that too is Quit, "quit" and all.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=

round=0
for how in taskkill 0x0012 0x0002 main-quit; do
  round=$((round + 1))
  start_bg --background
  expect_true "$how: start $round writes the started line" wait_for_count "$app_log" "started" "$round" 45
  pid=$(post_message 0 5000)
  expect_true "$how: shell window found" test -n "$pid"
  if [ "$how" = taskkill ]; then
    "$WINE_RUN" --prefix="$PREFIX" taskkill /pid "$pid" </dev/null >/dev/null 2>&1
  elif [ "$how" = main-quit ]; then
    run_helper --to TavrinClipboardManagerWindow 0x0012 >/dev/null
  else
    post_message "$how" 5000 >/dev/null
  fi
  wait_pid_for "$last_pid" 30
  expect_eq "$how: exit code" 0 "$?"
  expect_eq "$how: quit lines" "$round" "$(grep -c ' quit$' "$app_log")"
  expect_eq "$how: last app.log line" "quit" "$(tail -n 1 "$app_log" | cut -d' ' -f3-)"
done
finish
