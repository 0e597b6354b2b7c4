#!/usr/bin/env bash
# Any program may post any of our windows a system message whose wParam or lParam the system fills
# with an address when it sends it (WM_DPICHANGED, WM_GETMINMAXINFO, WM_SETTEXT, WM_WINDOWPOSCHANGED
# and the rest), with lParam 0 or 1. Posted to every window of the program (the main window and the
# Preview, the shell window, the clipboard watcher, the selection overlay, the capture thumbnail),
# none of them is read as an address: each window goes on working, and the program quits cleanly.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

unset CLIPBOARD_MANAGER_FIXTURE  # the watcher's window belongs to the Windows clipboard
printf '{"keep_all": true}' >"$data/settings.json"
shots="$scratch/shots"
capture_log="$cache/Logs/capture.log"
shots_win=$(win_path "$shots")
printf '{"version": 1, "screenshot": {"folder": "%s", "thumbnail": 60, "sound": false, "copy": false}}' \
  "${shots_win//\\/\\\\}" >"$data/windows-settings.json"

# flood CLASS: every such message, twice, to every window of the class; the helper's count goes
# to the output.
flood() {
  local said
  said=$(run_helper --flood "$1") || { echo "     (no window of class $1: $said)"; return 1; }
  echo "     ($1: $said)"
}
alive() { kill -0 "$last_pid" 2>/dev/null; }
# Wine's report of a crash goes to the program's own output.
no_crash() { ! grep -Eqi 'unhandled|page fault' "$scratch"/program-*.log 2>/dev/null; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45

expect_true "the shell window" flood TavrinClipboardManagerShell
expect_true "the main window and the Preview" flood TavrinClipboardManagerWindow
expect_true "the clipboard watcher" flood TavrinClipEngineClipboard
# Each window's thread handles its messages in order: what they do after the flood, they did
# after every message of it.
tag=$RANDOM$RANDOM
printf 'after the flood %s' "$tag" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "a copy is still recorded" wait_for_text "$data/history.json" "after the flood $tag" 20
kill "$xclip_pid" 2>/dev/null

post_message 0x0312 5000 2 >/dev/null
expect_true "WM_HOTKEY 2 opens the overlay" wait_until 20 overlay_shown
expect_true "the selection overlay" flood TavrinClipboardManagerSelection
xdotool mousemove 300 200 mousedown 1 mousemove 400 260 mousemove 499 349 mouseup 1
expect_true "the screenshot is still taken" wait_for_text "$capture_log" "screenshot 200x150 saved to" 20
thumb() { window_named 'Capture thumbnail'; }
expect_true "its thumbnail shows" wait_until 10 eval '[ -n "$(thumb)" ]'
expect_true "the thumbnail" flood TavrinClipboardManagerThumbnail
eval "$(xdotool getwindowgeometry --shell "$(thumb)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
preview() { window_named "$(basename "$(find "$shots" -maxdepth 1 -name '*.png' | head -n 1)")"; }
expect_true "a click on it still opens the Preview" wait_until 10 eval '[ -n "$(preview)" ]'
expect_true "the main window and the Preview on screen" flood TavrinClipboardManagerWindow
# The GUI thread stops only after its queue: a quit that ends with 0 went past the flood.
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "Quit after the flood" "$last_pid" 60
expect_true "no crash on the way" no_crash
finish
