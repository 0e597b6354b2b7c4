#!/usr/bin/env bash
# The Settings page from the keyboard against the real program: opened from the notification-area
# menu, Tab goes through the page's widgets in reading order; Space on the "Paste items 1–9 with
# a shortcut" switch and Enter on "Paste after choosing an item" save windows-settings.json as a
# click would; Esc still leaves the page.
#
# Tab order at the top of the page: the header's close button, Fewer, More, the two History
# switches, "Clear History…", the history's shortcut recorder, then the quick-paste switch (8th).
# With quick paste off its keys row goes, so "Paste after choosing an item" follows (9th).
set -u
source "$(dirname "$0")/lib.sh"
begin_script

export CLIPBOARD_MANAGER_FIXTURE=
# Fewer and More are both offered at 50 (a disabled one is passed over).
printf '{"max_items": 50}' >"$data/settings.json"
prefs="$data/windows-settings.json"

# pref_is PYTHON-EXPRESSION VALUE: the expression over the preferences file `p` prints VALUE.
pref_is() {
  [ "$(python3 - "$prefs" "$1" <<'PY' 2>/dev/null
import json, sys
try:
    p = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception:
    p = {}
print(eval(sys.argv[2]))
PY
)" = "$2" ]
}
# The program's visible windows: with the main window hidden, that is the notification-area menu.
own_visible() { xdotool search --onlyvisible --classname 'tavrin clipboard manager.exe' 2>/dev/null | head -n 1; }
menu_open() { [ -n "$(own_visible)" ]; }
geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
main_hidden() { window_info "$(main_window)" | grep -q 'IsUnMapped\|IsUnviewable'; }
# tabs N: N presses of Tab, each its own key event.
tabs() { local i; for ((i = 0; i < $1; i++)); do xdotool key Tab; done; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
# What the notification icon sends for the context-menu click (WM_CONTEXTMENU in lParam).
xdotool mousemove 700 300
post_message 0x8001 5000 0 0x7B >/dev/null
expect_true "the notification-area menu opens" wait_until 20 menu_open
# "Settings…" is the third entry from the bottom.
xdotool windowfocus --sync "$(own_visible)" 2>/dev/null
xdotool key Up Up Up Return
expect_true "Settings… opens Settings, 540 x 760 centred" wait_until 20 is_geometry "540x760+690+160"
expect_true "Settings is in front" wait_until 20 main_in_front
expect_true "the preferences file starts with quick paste on" eval '! [ -e "$prefs" ] || pref_is "p.get(\"quick_paste\", True)" True'

tabs 8
xdotool key space
expect_true "Tab x8, Space: the quick-paste switch is off in windows-settings.json" \
  wait_until 10 pref_is 'p["quick_paste"]' False
tabs 1
xdotool key Return
expect_true "Tab, Enter: Paste after choosing an item is off" wait_until 10 pref_is 'p["paste_after"]' False
xdotool key shift+Tab space
expect_true "Shift+Tab, Space: quick paste is on again" wait_until 10 pref_is 'p["quick_paste"]' True
expect_eq "the other switch kept its value" True "$(pref_is 'p["paste_after"]' False && echo True)"

xdotool key Escape
expect_true "Esc leaves the page" wait_until 10 main_hidden
if [ "$failures" -ne 0 ]; then
  # The engine's settings too: the switches above the tested one, where keys may have gone instead.
  for f in "$prefs" "$data/settings.json"; do echo "$(basename "$f"):"; cat "$f" 2>/dev/null; echo; done
fi
finish
