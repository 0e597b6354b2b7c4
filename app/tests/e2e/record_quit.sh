#!/usr/bin/env bash
# Quitting around recordings, on the copy of the program with the recorder's test services. The red
# frame window, flooded with posted system messages that carry a pointer, reads none of them and the
# recording goes on. Quit while the Preview plays that recording: the GUI stops after its frame,
# the player with it, and the program ends with 0 and "quit". The end of the Windows session
# (wineboot --end-session sends WM_QUERYENDSESSION and WM_ENDSESSION to every window) during a
# recording: the recording is stopped and finished as a whole file, "quit" is written, and the
# program ends by itself.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

recs="$scratch/Vidéos"
capture_log="$cache/Logs/capture.log"
pixels="$(dirname "$0")/settings_pixels.py"
recs_win=$(win_path "$recs")
printf '{"version": 1, "recording": {"folder": "%s", "audio": false, "fps": 30, "thumbnail": 60, "copy": false}}' \
  "${recs_win//\\/\\\\}" >"$data/windows-settings.json"
red='#d93a2f'
colour='#5046c8'

recording_files() { find "$recs" -maxdepth 1 -name '*.mp4' 2>/dev/null | sort; }
flood() {
  local said
  said=$(run_helper --flood "$1") || { echo "     (no window of class $1: $said)"; return 1; }
  echo "     ($1: $said)"
}
# record X Y X2 Y2: the recording shortcut and a drag over that area; true once it records.
record() {
  post_message 0x0312 5000 3 >/dev/null
  wait_until 20 overlay_shown || return 1
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) mousemove "$3" "$4" mouseup 1
  wait_for_more "$capture_log" "recording " "$(lines_with "$capture_log" "recording ")" 20
}
no_crash() { ! grep -Eqi 'unhandled|page fault' "$scratch"/program-*.log 2>/dev/null; }

setsid "$WINE_RUN" --prefix="$PREFIX" "$(dirname "$EXE")/colour-window.exe" 300 200 400 300 5046c8 \
  </dev/null >"$scratch/colour-window.log" 2>&1 &
started_pids+=("$!")
colour_window_shown() { [ -n "$(window_named 'Colour window')" ]; }
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
expect_true "the test window shows" wait_until 45 colour_window_shown

# --- The frame window, flooded ---
expect_true "a recording starts" record 300 200 699 499
expect_true "the red frame stands around the area" wait_until 10 eval '[ "$(screen_pixel 298 198)" = "$red" ]'
expect_true "the recording's frame window" flood TavrinClipboardManagerRecordingFrame
# The recording thread dispatches the frame's messages in every pass of its loop: a recording that
# still stops when asked went past them. It lasts three seconds at least, for the Preview below to
# play it: Wine's player shows a clip of under a second as 0:00 long and never moves its time line.
sleep 3
post_message 0x0312 5000 3 >/dev/null
expect_true "it still stops and is finished" wait_for_count "$capture_log" "recorded " 1 20
expect_true "no crash" no_crash
mapfile -t files < <(recording_files)
expect_eq "one recording" "1" "${#files[@]}"
expect_eq "ffprobe reads it: H.264, 400 x 300" "h264,400,300" \
  "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "${files[0]:-none}" 2>/dev/null)"

# --- Quit while the Preview plays it ---
thumb() { window_named 'Capture thumbnail'; }
expect_true "its thumbnail shows" wait_until 10 eval '[ -n "$(thumb)" ]'
eval "$(xdotool getwindowgeometry --shell "$(thumb)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
video_name=$(basename "${files[0]:-none}")
expect_true "a click opens the Preview" wait_until 10 eval '[ -n "$(window_named "$video_name")" ]'
# The Preview's player row lies 78 pixels above the window's bottom: the play button 30 pixels from
# the left, then the time line, and the position text ("0:00 / 0:07") ending 16 pixels from the right.
# The row is drawn once the player is made; before that the window shows its first frames (black, or
# the picture alone), where a click on the button's place plays nothing.
preview_box() {
  IFS='x+' read -r w h x y <<<"$(window_info "$(window_named "$video_name")" |
    awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /^ *Width:/ { w = $2 }
         /^ *Height:/ { h = $2 } END { printf "%sx%s+%s+%s", w, h, x, y }')"
  [ -n "$w" ] && [ -n "$h" ]
}
position_shown() {
  preview_box && screen_png "$scratch/position.ppm" "80x20+$((x + w - 96))+$((y + h - 88))" 2>/dev/null &&
    [ "$(python3 "$pixels" "$scratch/position.ppm" colours 0 0 80 20)" -gt 1 ]
}
# The row right of the button: the time line's knob and the position text move only while it plays
# (the button itself is left out: it changes with the pointer over it).
row_shot() { screen_png "$1" "$((w - 56))x24+$((x + 56))+$((y + h - 90))" 2>/dev/null; }
row_still() { row_shot "$scratch/row-still.ppm" && row_shot "$scratch/row-now.ppm" &&
  cmp -s "$scratch/row-still.ppm" "$scratch/row-now.ppm"; }
row_moved() { row_shot "$scratch/row-now.ppm" && ! cmp -s "$scratch/row-still.ppm" "$scratch/row-now.ppm"; }
expect_true "the Preview shows its player" wait_until 30 position_shown
# The pointer rests on the picture, away from the row and its hover texts, but for the one click.
xdotool mousemove $((x + w / 2)) $((y + h / 3))
expect_true "the player row stands still" wait_until 10 row_still
# The picture before it plays: the recording's own first frame, as it was captured.
picture_shot() { screen_png "$1" "64x32+$((x + w / 4))+$((y + h / 3))" 2>/dev/null; }
picture_shot "$scratch/picture-still.ppm"
xdotool mousemove $((x + 30)) $((y + h - 78)) click 1 mousemove $((x + w / 2)) $((y + h / 3))
expect_true "the play button plays it" wait_until 20 row_moved
# Decoded, its colours differ from the captured picture by a step or two. Wine's engine takes long
# over the first frame the GUI thread fetches (0.4 s on an idle machine, seconds on a busy one,
# measured; the later ones take milliseconds): the quit comes while frames show, not inside that one.
picture_decoded() { picture_shot "$scratch/picture-now.ppm" && ! cmp -s "$scratch/picture-still.ppm" "$scratch/picture-now.ppm"; }
expect_true "the Preview shows the video's own frames" wait_until 30 picture_decoded
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "Quit during the playback" "$last_pid" 60
expect_true "no crash" no_crash

# --- The end of the session while recording ---
start_bg --background
expect_true "started again" wait_for_count "$app_log" "started " 2 45
expect_true "a recording starts" record 300 200 619 439
expect_true "and records" wait_until 10 eval '[ "$(screen_pixel 298 198)" = "$red" ]'
"$WINE_RUN" --prefix="$PREFIX" wineboot.exe --end-session </dev/null >"$scratch/wineboot.log" 2>&1
expect_orderly_quit "the end of the session" "$last_pid" 30
expect_eq "the recording was finished" 2 "$(lines_with "$capture_log" "recorded ")"
second=$(recording_files | grep -vxF "${files[0]:-none}" | head -n 1)
expect_eq "ffprobe reads it: H.264, 320 x 240" "h264,320,240" \
  "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$second" 2>/dev/null)"
finish
