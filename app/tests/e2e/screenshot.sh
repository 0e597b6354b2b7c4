#!/usr/bin/env bash
# The screenshot shortcut end to end: WM_HOTKEY 2 opens the selection overlay, a drag of 200 x 150
# pixels puts a PNG of that size on the X11 clipboard, saves the same PNG in the screenshot folder
# under its stamped name, logs it to capture.log and shows the thumbnail at the bottom right.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

shots="$scratch/shots"
capture_log="$cache/Logs/capture.log"
shots_win=$(win_path "$shots")
printf '{"version": 1, "screenshot": {"folder": "%s", "thumbnail": 5, "sound": true}}' \
  "${shots_win//\\/\\\\}" >"$data/windows-settings.json"

shot_count() { find "$shots" -maxdepth 1 -type f 2>/dev/null | wc -l; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
post_message 0x0312 5000 2 >/dev/null
expect_true "WM_HOTKEY 2 opens the overlay" wait_until 20 overlay_shown
expect_eq "the overlay covers the screen" "1920x1080+0+0" \
  "$(window_info "$(window_named 'Select an area')" | awk '/-geometry/ { print $2 }')"

xdotool mousemove 300 200 mousedown 1 mousemove 400 260 mousemove 499 349 mouseup 1
expect_true "capture.log names the saved file" wait_for_text "$capture_log" "screenshot 200x150 saved to $shots_win\\Screenshot " 20
expect_true "the overlay is gone" wait_until 10 eval '! overlay_shown'
# The thumbnail first: its 5 seconds run from the save, and the clipboard reads below take
# seconds of their own on a busy machine.
# WxH+X+Y from the absolute corner (xwininfo's -geometry counts from the far edges near them).
thumbnail_geometry() {
  local w
  w=$(window_named 'Capture thumbnail')
  [ -n "$w" ] && window_info "$w" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { printf "%sx%s+%s+%s", w, h, x, y }'
}
expect_true "the thumbnail shows" wait_until 10 eval '[ -n "$(thumbnail_geometry)" ]'
# 200 x 150 is not enlarged: 220 x 170 with its margin, 4 pixels in from the work area's corner.
expect_eq "thumbnail size and place" "220x170+1696+906" "$(thumbnail_geometry)"
expect_true "the thumbnail fades after its 5 seconds" wait_until 15 eval '[ -z "$(thumbnail_geometry)" ]'
expect_eq "one file in the screenshot folder" "1" "$(shot_count)"
file=$(find "$shots" -maxdepth 1 -type f | head -n 1)
shot_name=$(basename "$file")
stamped() { printf '%s' "$shot_name" | grep -Eq '^Screenshot [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\.png$'; }
expect_true "named Screenshot YYYY-MM-DD HHMMSS.png ($shot_name)" stamped

clip="$scratch/clipboard.png"
clipboard_png() { xclip -o -selection clipboard -t image/png >"$clip" 2>/dev/null && [ -s "$clip" ]; }
expect_true "X11 reads a PNG from the clipboard" wait_until 10 clipboard_png
expect_eq "the clipboard PNG is 200 x 150" "200x150" "$(python3 "$(dirname "$0")/png_pixels.py" "$clip" | head -n 1)"
expect_true "the clipboard holds the saved file's bytes" cmp -s "$clip" "$file"

# Esc in a second overlay: no file, no line.
post_message 0x0312 5000 2 >/dev/null
expect_true "a second screenshot opens the overlay" wait_until 20 overlay_shown
xdotool key Escape
expect_true "Esc closes it" wait_until 10 eval '! overlay_shown'
expect_eq "still one file" "1" "$(shot_count)"
expect_eq "still one log line" "1" "$(grep -c 'screenshot ' "$capture_log")"
finish
