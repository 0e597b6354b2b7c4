#!/usr/bin/env bash
# The capture Preview end to end: a screenshot through the shortcut, a click on its thumbnail
# opens the Preview window titled with the file's name at the size of the picture (800 x 500
# fits whole: a client area of 832 x 592), centred on the work area; Ctrl+C puts the file's PNG
# on the clipboard (X11 reads it); Esc hides the window.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

shots="$scratch/shots"
capture_log="$cache/Logs/capture.log"
shots_win=$(win_path "$shots")
printf '{"version": 1, "screenshot": {"folder": "%s", "thumbnail": 30, "sound": false, "copy": false}}' \
  "${shots_win//\\/\\\\}" >"$data/windows-settings.json"


# The clipboard starts with text, so a PNG there can only come from the Preview (the screenshot's
# own copy is off).
printf 'before' | xclip -selection clipboard >/dev/null 2>&1
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
post_message 0x0312 5000 2 >/dev/null
expect_true "the shortcut opens the overlay" wait_until 20 overlay_shown
xdotool mousemove 300 200 mousedown 1 mousemove 700 500 mousemove 1099 699 mouseup 1
expect_true "the screenshot is saved" wait_for_text "$capture_log" "screenshot 800x500 saved to" 20
file=$(find "$shots" -maxdepth 1 -type f -name '*.png' | head -n 1)
shot_name=$(basename "$file")

thumb() { window_named 'Capture thumbnail'; }
expect_true "the thumbnail shows" wait_until 10 eval '[ -n "$(thumb)" ]'
eval "$(xdotool getwindowgeometry --shell "$(thumb)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1

# (not $name: expect_true keeps its check name in a local of that name)
preview() { window_named "$shot_name"; }
expect_true "a click opens the Preview titled $shot_name" wait_until 10 eval '[ -n "$(preview)" ]'
eval "$(xdotool getwindowgeometry --shell "$(preview)")"
expect_eq "800 x 500 shown whole: a client area of 832 x 592" "832x592" "${WIDTH}x${HEIGHT}"
expect_true "centred across (x $X)" eval '[ $(( (1920 - WIDTH) / 2 - X )) -le 1 ] && [ $(( X - (1920 - WIDTH) / 2 )) -le 1 ]'

clip="$scratch/clipboard.png"
# A read Wine leaves unanswered (its clipboard busy at that moment) ends after 5 s, for the next try.
clipboard_png() { timeout 5 xclip -o -selection clipboard -t image/png >"$clip" 2>/dev/null && cmp -s "$clip" "$file"; }
xdotool windowactivate --sync "$(preview)" 2>/dev/null || true
# Under load the new window may not take keys at once: Ctrl+C again until the clipboard has the PNG.
copied() { clipboard_png || { xdotool key --window "$(preview)" ctrl+c; false; }; }
expect_true "Ctrl+C puts the file's PNG on the clipboard" wait_until 10 copied
xdotool key --window "$(preview)" Escape
expect_true "Esc hides the Preview" wait_until 10 eval '[ -z "$(preview)" ]'
finish
