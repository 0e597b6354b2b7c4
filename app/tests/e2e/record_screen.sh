#!/usr/bin/env bash
# The recording shortcut end to end, on the copy of the program with the recorder's test services:
# WM_HOTKEY 3 and a drag start a recording of 400 x 300 pixels of a window of known colour with the
# red frame around it, the notification-area icon counts its seconds, WM_HOTKEY 3 stops it; the
# recording is on the X11 clipboard as a file and its thumbnail shows; the MP4 in the recordings
# folder is what capture.log says (read by ffprobe) and shows the window. Quitting
# during a second recording ends that one as a whole file.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

recs="$scratch/Vidéos"
capture_log="$cache/Logs/capture.log"
recs_win=$(win_path "$recs")
printf '{"version": 1, "recording": {"folder": "%s", "audio": false, "fps": 30, "thumbnail": 5, "copy": true}}' \
  "${recs_win//\\/\\\\}" >"$data/windows-settings.json"
red='#d93a2f'

# The notification-area icons, as Wine's own tray window draws them on a display without a tray.
tray_shot() {
  local w
  w=$(tray_window)
  [ -n "$w" ] && screen_png "$1" --window "$w" 2>/dev/null
}
red_pixels() { python3 "$(dirname "$0")/png_pixels.py" "$1" "$red" | sed -n 2p; }
# The recording face: a red square with the seconds, in place of the program's icon.
tray_red=none
tray_recording() {
  tray_shot "$scratch/tray.png" || { tray_red="no tray picture"; return 1; }
  tray_red=$(red_pixels "$scratch/tray.png")
  [ "$tray_red" -ge 150 ]
}
# How many pixels of two pictures of one size differ.
pixels_differing() {
  python3 - "$1" "$2" "$(dirname "$0")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from png_pixels import read_png
w, h, c, a = read_png(sys.argv[1])
size, b = read_png(sys.argv[2])[:3], read_png(sys.argv[2])[3]
if size != (w, h, c):
    print(w * h)
else:
    print(sum(a[y][x * c:x * c + c] != b[y][x * c:x * c + c] for y in range(h) for x in range(w)))
PY
}
tray_changed_from() { tray_shot "$scratch/tray-now.png" && [ "$(pixels_differing "$scratch/tray-now.png" "$1")" -gt 0 ]; }
# Wine's tray blends a new icon over the old one, so the idle icon comes back with some red in its
# see-through corners (24 of its 256 pixels); the recording face differs in most of them.
tray_idle_again() {
  tray_shot "$scratch/tray-after.png" && [ "$(pixels_differing "$scratch/tray-after.png" "$scratch/tray-idle.png")" -le 48 ]
}
recording_files() { find "$recs" -maxdepth 1 -name '*.mp4' 2>/dev/null | sort; }

colour='#5046c8'
setsid "$WINE_RUN" --prefix="$PREFIX" "$(dirname "$EXE")/colour-window.exe" 300 200 400 300 5046c8 \
  </dev/null >"$scratch/colour-window.log" 2>&1 &
started_pids+=("$!")
start_bg
expect_true "started" wait_for_text "$app_log" "started " 45
expect_true "the program's icon shows in the tray" wait_until 10 tray_shot "$scratch/tray-idle.png"
expect_eq "the idle icon isn't the recording face" "0" "$(red_pixels "$scratch/tray-idle.png")"
# Its start is a program start as the program's own above, which takes over 10 s on busy cores.
colour_window_shown() { [ -n "$(window_named 'Colour window')" ]; }
expect_true "the test window shows" wait_until 45 colour_window_shown
expect_true "in its colour" wait_until 10 eval '[ "$(screen_pixel 500 350)" = "$colour" ]'

post_message 0x0312 5000 3 >/dev/null
expect_true "WM_HOTKEY 3 opens the overlay" wait_until 20 overlay_shown
xdotool mousemove 300 200 mousedown 1 mousemove 400 260 mousemove 699 499 mouseup 1
expect_true "capture.log tells the recording's start" \
  wait_for_text "$capture_log" "recording 400x300 at (300, 200) as 400x300 30 fps, no sound, to $recs_win\\Screen Recording " 20
expect_true "the overlay is gone" wait_until 10 eval '! overlay_shown'
# The frame lies just outside the recorded area, so it isn't in the video.
expect_true "the red frame stands around the area" wait_until 10 eval '[ "$(screen_pixel 298 198)" = "$red" ]'
expect_eq "inside the frame is the window" "$colour" "$(screen_pixel 450 250)"

expect_true "the tray shows the recording face" wait_until 20 tray_recording
echo "     (red pixels in the tray: $tray_red)"
cp "$scratch/tray.png" "$scratch/tray-first.png"
expect_true "its seconds go on" wait_until 5 tray_changed_from "$scratch/tray-first.png"
cp "$scratch/tray-now.png" "$scratch/tray-second.png"
expect_true "and on" wait_until 5 tray_changed_from "$scratch/tray-second.png"

post_message 0x0312 5000 3 >/dev/null
expect_true "WM_HOTKEY 3 stops it" wait_for_text "$capture_log" "recorded " 20
thumbnail_shown() { [ -n "$(window_named 'Capture thumbnail')" ]; }
expect_true "its thumbnail shows" wait_until 10 thumbnail_shown
mapfile -t files < <(recording_files)
expect_eq "one recording in the folder" "1" "${#files[@]}"
file=${files[0]:-$scratch/none.mp4}
clipboard_file() {
  xclip -o -selection clipboard -t text/uri-list 2>/dev/null |
    python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.stdin.readline().strip()))'
}
# Wine's X11 side writes bytes above 127 of the path wrongly ("é" as %p3%m9), so only the name is compared.
expect_true "the recording is on the clipboard as a file" \
  wait_until 10 eval '[[ "$(clipboard_file)" == file:///*/"$(basename "$file")" ]]'
expect_true "the frame is gone" wait_until 10 eval '[ "$(screen_pixel 298 198)" != "$red" ]'
expect_true "the tray shows the program's icon again" wait_until 10 tray_idle_again

stamped() { basename "$file" | grep -Eq '^Screen Recording [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\.mp4$'; }
expect_true "named Screen Recording YYYY-MM-DD HHMMSS.mp4" stamped
# "recorded 95 frames in 3.17 s (software encoder)"
read -r logged_frames logged_seconds < <(sed -n 's/.* recorded \([0-9]*\) frames in \([0-9.]*\) s (software encoder)$/\1 \2/p' "$capture_log")
stream=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$file" 2>/dev/null)
expect_eq "ffprobe: H.264, 400 x 300, the logged frames" "h264,400,300,${logged_frames:-?}" "$stream"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" 2>/dev/null)
about_logged() { awk -v a="$duration" -v b="${logged_seconds:-0}" 'BEGIN { d = a - b; exit !(b >= 1 && d < 0.1 && d > -0.1) }'; }
expect_true "its duration is the logged one ($duration s vs ${logged_seconds:-?} s)" about_logged
expect_eq "no sound, as set" "" "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$file" 2>/dev/null)"
ffmpeg -v error -y -sseof -0.5 -i "$file" -frames:v 1 "$scratch/last.png" 2>/dev/null
# Within 8 of the window's colour (80, 70, 200) in the middle and near a corner.
near_colour() { convert "$scratch/last.png" -crop 1x1+"$1"+"$2" -depth 8 txt:- |
  awk -F'[(,)]' 'NR == 2 { exit !($3 - 80 <= 8 && 80 - $3 <= 8 && $4 - 70 <= 8 && 70 - $4 <= 8 && $5 - 200 <= 8 && 200 - $5 <= 8) }'; }
expect_true "the video shows the window" eval 'near_colour 200 150 && near_colour 10 290'

# Quit while recording: the recording is stopped and its file finished before the program ends.
post_message 0x0312 5000 3 >/dev/null
expect_true "a second recording opens the overlay" wait_until 20 overlay_shown
xdotool mousemove 100 100 mousedown 1 mousemove 200 200 mousemove 259 219 mouseup 1
expect_true "the second recording starts" wait_for_count "$capture_log" "recording 160x120 at (100, 100)" 1 20
expect_true "and records" wait_until 10 tray_recording
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "Quit while recording" "$last_pid" 30
expect_eq "the second recording was finished" "2" "$(grep -c ' recorded ' "$capture_log")"
second=$(recording_files | grep -vxF "$file" | head -n 1)
expect_eq "ffprobe reads it: H.264, 160 x 120" "h264,160,120" \
  "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$second" 2>/dev/null)"
finish
