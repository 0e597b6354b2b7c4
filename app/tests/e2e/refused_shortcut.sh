#!/usr/bin/env bash
# A shortcut another program holds: with Win+Alt+V held by a program that started first, the program
# starts all the same, app.log says the shortcut was refused, and the history list, opened from the
# notification icon's request, names it on its line (in the warning colour), where before it said
# nothing. Once the other program lets go, choosing the shortcut again takes it, and the line is clear.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
export CLIPBOARD_MANAGER_FIXTURE=

TRY="$(dirname "$EXE")/try-hotkey.exe"
# Win+Alt+V, held by another program until it is ended.
"$WINE_RUN" --prefix="$PREFIX" "$TRY" --hold 9 0x56 >"$scratch/holder.log" 2>&1 &
holder=$!
expect_true "another program holds Win+Alt+V" wait_for_text "$scratch/holder.log" "held" 60
started="started 1.0.2 (202612100745)"
list_picture() {
  [ -n "${REFUSED_SHOTS:-}" ] || return 0
  screen_png "$REFUSED_SHOTS/$1.png" --window "$(main_window)"
  return 0
}

start_bg --background
pid=$last_pid
expect_true "starts" wait_for_text "$app_log" "$started" 60
expect_true "app.log says Win+Alt+V was refused" file_has "$app_log" "refused Win+Alt+V"
xdotool mousemove 300 200
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its line names the shortcut another program holds" wait_until 10 error_line_shown "$(main_window)"
list_picture refused
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'

# The other program lets go; the shortcuts are registered again (as after a change in Settings).
"$WINE_RUN" --prefix="$PREFIX" taskkill /f /im try-hotkey.exe </dev/null >/dev/null 2>&1
wait "$holder" 2>/dev/null
post_message 0x8002 5000 >/dev/null
expect_true "registered again, none refused" wait_for_text "$app_log" "shortcuts: 12 registered" 20
post_message 0x8008 5000 >/dev/null
expect_true "the list opens again" wait_until 20 is_mapped
expect_true "and its line is clear" wait_until 10 eval '! error_line_shown "$(main_window)"'
list_picture registered

expect_true "the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
wait_pid_for "$pid" 30
expect_eq "exit code after Quit" 0 "$?"
if [ "$failures" -ne 0 ]; then
  echo "--- $app_log:"
  cat "$app_log" 2>/dev/null
  echo "--- holder:"
  cat "$scratch/holder.log" 2>/dev/null
fi
finish
