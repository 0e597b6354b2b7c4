#!/usr/bin/env bash
# The Settings page against the real program: clicks at rows worked out from the page's sizes
# change windows-settings.json and settings.json as the rows say; the shortcut recorder stores,
# clears and keeps the history shortcut and the new one is registered; a preferences file that
# can't be written puts the error line on the page and the program keeps running.
#
# Layout at 96 DPI (points = pixels): the window is 540 x 760, centred; the page header is 44
# high, the scroll area starts at (20, 48) and is 500 wide, the page 487 (scroll bar 8, then 4
# less), so the controls end 16 inside the group at x = 491.
# Each section: 8 space, a 14-point heading, 4 space, the group (4 inside at the top), 44-point
# rows, 4 inside at the bottom, then its help lines (6 space, 12-point lines).
set -u
source "$(dirname "$0")/lib.sh"
begin_script
pixels="$(dirname "$0")/settings_pixels.py"
TRY="$(dirname "$EXE")/try-hotkey.exe"

export CLIPBOARD_MANAGER_FIXTURE=
printf '{"max_items": 100}' >"$data/settings.json"
prefs="$data/windows-settings.json"

# pref PYTHON-EXPRESSION: the expression over the preferences file `p` (and the engine's `e`).
pref() {
  python3 - "$prefs" "$data/settings.json" "$1" <<'PY' 2>/dev/null
import json, sys
try:
    p = json.load(open(sys.argv[1], encoding="utf-8"))
except Exception:
    p = {}
e = json.load(open(sys.argv[2], encoding="utf-8"))
print(eval(sys.argv[3]))
PY
}
pref_is() { [ "$(pref "$1")" = "$2" ]; }
geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
shortcut_lines() { grep -c 'shortcuts: ' "$app_log" 2>/dev/null; }
try_hotkey() { "$WINE_RUN" --prefix="$PREFIX" "$TRY" "$@" 2>/dev/null | tr -d '\r'; }

# click X Y: a click at a point of the window (its own coordinates).
click() {
  xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1
}
# A picture of the window as PPM.
picture() { screen_png "$scratch/window.ppm" --window "$(main_window)"; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
xdotool mousemove 700 300
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_geometry "460x540+688+288"
xdotool key ctrl+comma
expect_true "Ctrl+, opens Settings, 540 x 760 centred" wait_until 20 is_geometry "540x760+690+160"
win_x=690 win_y=160

right=491
toggle_x=$((right - 22))
# Row centres, from the sizes above with the help lines as they wrap at this width. Each is
# checked against the separator line below its row (#eaeaea) before it is clicked.
y_items=100
y_show_history=340 y_quick=384 y_keys=428
y_paste_after=524 y_placement=568
separator_below() { # Y: the separator 22 below a row's centre (#eaeaea, smoothed over two lines)
  picture
  [ "$(python3 "$pixels" "$scratch/window.ppm" count eaeaea 40 $(($1 + 21)) 60 $(($1 + 24)) 12)" -gt 20 ]
}
rows_in_place() {
  separator_below $y_items && separator_below $y_show_history && separator_below $y_quick &&
    separator_below $y_paste_after
}
expect_true "the rows stand where the sizes say" wait_until 10 rows_in_place

# A toggle off, saved at once.
click $toggle_x $y_paste_after
expect_true "Paste after choosing an item: off in windows-settings.json" \
  wait_until 10 pref_is 'p["paste_after"]' False

# A choice: the second segment ends 2 points inside the control's right end.
click $((right - 20)) $y_placement
expect_true "Open the list: Center of the screen" wait_until 10 pref_is 'p["placement"]' center

# "More" (the rightmost button of the row) raises max_items to the next step of the ladder.
click $((right - 15)) $y_items
expect_true "More: settings.json max_items 100 -> 200" wait_until 10 pref_is 'e["max_items"]' 200

# The chips: Ctrl, Alt, Shift switched on, read from the picture (accent_strong runs above the labels).
chips() { picture; python3 "$pixels" "$scratch/window.ppm" spans $((y_keys - 11)) 136e55; }
chip_centre() { chips | sed -n "${1}p" | awk '{ print int(($1 + $2) / 2) }'; }
expect_eq "three chips on" 3 "$(chips | wc -l)"
click "$(chip_centre 1)" $y_keys   # Ctrl off: Alt+Shift
expect_true "Ctrl chip off: quick_mods Alt+Shift" wait_until 10 pref_is 'p["quick_mods"]' 5
click "$(chip_centre 1)" $y_keys   # Alt off would leave Shift alone: refused
# A later change shows the click was handled; the refused one left the modifiers as they were.
click $toggle_x $y_paste_after
expect_true "a later toggle is saved" wait_until 10 pref_is 'p["paste_after"]' True
expect_eq "refused chip click: quick_mods unchanged" 5 "$(pref 'p["quick_mods"]')"

# Screenshots: copy and save, one wheel notch (65 points) down the page.
xdotool mousemove $((win_x + 250)) $((win_y + 400)) click 5
y_copy=$((720 - 65)) y_save=$((764 - 65))
expect_true "one notch down: the Screenshots rows" wait_until 10 separator_below $y_copy
click $toggle_x $y_save
expect_true "Save to a folder off" wait_until 10 pref_is 'p["screenshot"]["save"]' False
click $toggle_x $y_copy
expect_true "Copy to the clipboard off turns Save to a folder on" \
  wait_until 10 pref_is '(p["screenshot"]["copy"], p["screenshot"]["save"])' '(False, True)'
xdotool mousemove $((win_x + 250)) $((win_y + 400)) click 4
expect_true "back at the top" wait_until 10 separator_below $y_items

# The shortcut recorder. It runs once its button shows the accent outline (#1a9c78).
shortcut_recorder_x=$((right - 75))
hotkey_is() { [ "$(try_hotkey "$1" "$2")" = "$3" ]; }
recording_shown() {
  picture
  [ "$(python3 "$pixels" "$scratch/window.ppm" count 1a9c78 $((right - 160)) $((y_show_history - 16)) \
        $((right + 1)) $((y_show_history + 16)) 40)" -gt 100 ]
}
# The page shows the outline as soon as it asks the shell thread to record; the shell's keyboard hook
# comes when that thread gets to the request, which may be after it has registered the shortcuts of
# the previous recording. It lets go of every shortcut just before the hook, so the history shortcut
# going free tells that keys now reach the shortcut recorder. The page learns that a recording ended
# from the shell on a later frame: until then its outline still shows and a click there would end
# the recording instead of starting one.
not_recording() { ! recording_shown; }
record_with() { # KEYS MODS VK: start recording the history shortcut (now MODS+VK), then press KEYS
  wait_until 10 not_recording || return 1
  click $shortcut_recorder_x $y_show_history
  wait_until 10 recording_shown || return 1
  wait_until 10 hotkey_is "$2" "$3" free || return 1
  xdotool key "$1"
}
expect_true "Win+Alt+V is held before" hotkey_is 9 86 taken
expect_true "recording starts" record_with ctrl+alt+k 9 86
expect_true "Ctrl+Alt+K stored for the history" \
  wait_until 10 pref_is 'p["show_history"]' "{'vk': 75, 'mods': 3}"
expect_true "Ctrl+Alt+K is registered" wait_until 10 hotkey_is 3 75 taken
expect_true "Win+Alt+V is free again" hotkey_is 9 86 free
post_message 0x0312 5000 1 >/dev/null   # WM_HOTKEY 1: show the history
expect_true "WM_HOTKEY 1 opens the list, centred as now chosen" wait_until 20 is_geometry "460x540+730+270"
xdotool key ctrl+comma
expect_true "back to Settings" wait_until 20 is_geometry "540x760+690+160"

expect_true "recording again" record_with Escape 3 75
expect_true "Esc: registered again" wait_until 10 hotkey_is 3 75 taken
expect_eq "Esc keeps Ctrl+Alt+K" "{'vk': 75, 'mods': 3}" "$(pref 'p["show_history"]')"
expect_true "Esc during recording leaves the page open" is_geometry "540x760+690+160"

expect_true "recording a third time" record_with BackSpace 3 75
expect_true "Backspace removes the history shortcut" wait_until 10 pref_is 'p["show_history"]' None

# A preferences file that can't be replaced (made immutable; where that isn't allowed, a folder
# stands where the save's temporary file goes, named with the program's process id: a folder in
# the file's own name would be moved aside): the change holds, the page says it wasn't saved, the
# program keeps running; the next good save writes it too and takes the line away.
warning_pixels() { picture; python3 "$pixels" "$scratch/window.ppm" count c96a00 20 48 520 90 40; }
has_warning() { [ "$(warning_pixels)" -gt 20 ]; }
no_warning() { [ "$(warning_pixels)" -eq 0 ]; }
blocker=
unlock() {
  chattr -i "$prefs" 2>/dev/null
  [ -n "$blocker" ] && [ -d "$blocker" ] && rmdir "$blocker"
  return 0
}
trap 'unlock; cleanup_started' EXIT
if ! chattr +i "$prefs" 2>/dev/null; then
  blocker="$prefs.tmp-$(post_message 0 2000)"
  mkdir "$blocker"
fi
click $toggle_x $y_paste_after
expect_true "locked file: app.log says the preferences weren't saved" \
  wait_for_text "$app_log" "couldn't save the preferences" 10
expect_true "locked file: the page shows the error line" wait_until 10 has_warning
expect_true "locked file: the program keeps running" eval 'post_message 0 2000 >/dev/null'
unlock
# The error line moved the page down by its height: the History group's top border tells how far.
group_fill_top() { picture; python3 "$pixels" "$scratch/window.ppm" column 40 ffffff | awk 'NR == 1 { print $1 }'; }
shift=$(( $(group_fill_top) - 76 ))
click $toggle_x $((y_quick + shift))
expect_true "writable again: the error line goes" wait_until 10 no_warning
expect_true "writable again: the file holds both changes" \
  wait_until 10 pref_is '(p["quick_paste"], p["paste_after"])' '(False, False)'
finish
