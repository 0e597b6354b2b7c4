#!/usr/bin/env bash
# Shortcuts other programs hold: with Win+Alt+V and Win+Alt+C held by programs that started first,
# the program starts all the same, app.log says both were refused, and the history list, opened from
# the notification icon's request, names them on its line (in the warning colour). The programs let
# go later, and nothing else changes: the program's own tries, every few seconds, take Win+Alt+C;
# the list opened as Win+Alt+V goes free says nothing any more, and Win+Alt+V, pressed over another
# program's window, shows it and hides it.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
export CLIPBOARD_MANAGER_FIXTURE=

TRY="$(dirname "$EXE")/try-hotkey.exe"
try_hotkey() { "$WINE_RUN" --prefix="$PREFIX" "$TRY" "$@" 2>/dev/null | tr -d '\r'; }
# hold NAME MODS VK: another program holds the shortcut until the file $scratch/let-go-NAME is made.
hold() {
  setsid "$WINE_RUN" --prefix="$PREFIX" "$TRY" --hold "$2" "$3" "$(win_path "$scratch/let-go-$1")" \
    </dev/null >"$scratch/holder-$1.log" 2>&1 &
  started_pids+=($!)
  expect_true "another program holds $1" wait_for_text "$scratch/holder-$1.log" "held" 60
}
let_go() {
  : >"$scratch/let-go-$1"
  expect_true "the other program lets go of $1" wait_for_text "$scratch/holder-$1.log" "let go" 20
}
hold Win+Alt+V 9 0x56
hold Win+Alt+C 9 0x43
started="started 1.0.2 (202612100745)"
list_picture() {
  [ -n "${REFUSED_SHOTS:-}" ] || return 0
  screen_png "$REFUSED_SHOTS/$1.png" --window "$(main_window)"
  return 0
}
# Win+Alt+V pressed as a person presses it. Wine hands a shortcut over only while one of its
# windows has the keyboard: the edit window, as another program the user works in.
press_show_history() { xdotool keydown super keydown alt keydown v keyup v keyup alt keyup super; }
use_edit_window
editor_in_front() { [ "$(foreground 2)" = "" ] && [ "$(foreground 1)" = "Cover" ]; }
# Another program's window is in front (the edit window, or the notification area's, which Wine
# puts in front for the request the list was opened by).
other_in_front() { local f; f=$(foreground 1); [ -n "$f" ] && [ "$f" != "<none>" ] && [ "$f" != "Tavrin Clipboard Manager" ]; }

start_bg --background
pid=$last_pid
setsid "$WINE_RUN" --prefix="$PREFIX" "$editor" "$(win_path "$pasted")" --cover </dev/null >"$scratch/editor.out" 2>&1 &
started_pids+=($!)
expect_true "another program's window is in front" wait_until 30 editor_in_front
expect_true "starts" wait_for_text "$app_log" "$started" 60
expect_true "app.log says both were refused" \
  file_has "$app_log" "shortcuts: 10 registered, refused Win+Alt+V, Win+Alt+C"
xdotool mousemove 300 200
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its line names the shortcuts other programs hold" wait_until 10 error_line_shown "$(main_window)"
list_picture refused
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'

# Let go of while nothing is shown: taken by the program's own tries, with no other nudge.
let_go Win+Alt+C
expect_true "the program's tries take Win+Alt+C" \
  wait_for_text "$app_log" "shortcuts: 11 registered, refused Win+Alt+V" 60
expect_eq "Win+Alt+C is the program's" taken "$(try_hotkey 9 0x43)"

# Let go of just before the list opens: the list's line is clear, and Win+Alt+V works.
let_go Win+Alt+V
post_message 0x8008 5000 >/dev/null
expect_true "the list opens again" wait_until 20 is_mapped
expect_true "its line is clear" wait_until 10 eval '! error_line_shown "$(main_window)"'
expect_true "app.log says every shortcut is registered" wait_for_text "$app_log" "shortcuts: 12 registered" 10
list_picture registered
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
expect_true "another program's window has the keyboard again" wait_until 10 other_in_front
press_show_history
expect_true "Win+Alt+V shows the list" wait_until 20 is_mapped
expect_true "with a clear line" eval '! error_line_shown "$(main_window)"'
press_show_history
expect_true "and hides it" wait_until 20 eval '! is_mapped'

expect_true "the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
wait_pid_for "$pid" 30
expect_eq "exit code after Quit" 0 "$?"
finish
