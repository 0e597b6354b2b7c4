#!/usr/bin/env bash
# Whatever ends the shell window's loop ends the program as Quit does: taskkill without /f (a
# WM_CLOSE), and a WM_QUIT or WM_DESTROY posted by another process. No copy stays behind without
# icon and shortcuts while holding the single-instance name, so the next start runs. A WM_QUIT
# posted to the main window ends the GUI's loop: that too is Quit, "quit" and all. The end of the
# Windows session with the Clear History question open quits in order too.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
# The first start's demo items stay, unpinned ones too: Clear History has something to ask about.
printf '{"keep_all": true}' >"$data/settings.json"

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
  expect_orderly_quit "$how" "$last_pid" 30
  expect_eq "$how: quit lines" "$round" "$(grep -c ' quit$' "$app_log")"
done

# The end of the Windows session while the Clear History question (a dialog of the shell thread)
# is open: the program quits in order within the time the end of the session gives.
start_bg --background
round=$((round + 1))
expect_true "session end: start $round writes the started line" wait_for_count "$app_log" "started" "$round" 45
post_message 0x8005 5000 >/dev/null
# Titled as the main window, which stays hidden.
question_shown() { [ -n "$(window_named "Tavrin Clipboard Manager")" ]; }
expect_true "the Clear History question shows" wait_until 20 question_shown
"$WINE_RUN" --prefix="$PREFIX" wineboot.exe --end-session </dev/null >"$scratch/wineboot.log" 2>&1
expect_orderly_quit "the end of the session with Clear History open" "$last_pid" 30
finish
