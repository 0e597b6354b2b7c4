#!/usr/bin/env bash
# Every view fits a 1366 x 768 screen. At 100 % Settings (540 x 760) just fits; at 150 % it would
# be 810 x 1140 and is cut to the screen's height, its page scrolling inside, so the Version row's
# Check Now at the bottom of the page can be scrolled to and clicked. The list is cut the same way.
set -u
source "$(dirname "$0")/lib.sh"
# The test's Wine session runs on a 1366 x 768 display (app/CMakeLists.txt), and Wine's desktop
# took that size when the session started.
trap cleanup_started EXIT
ensure_display
size=$(screen_size)
[ "$size" = "1366x768" ] ||
  { echo "this script needs a 1366 x 768 display (TAVRIN_SESSION_SCREEN=1366x768x24), not ${size:-one of unknown size}"; exit 1; }
make_scratch
desktop='HKCU\Control Panel\Desktop'

export CLIPBOARD_MANAGER_FIXTURE=
# No automatic check while the test runs (its status line would lengthen the page), and a
# check asked for fails at once, on this machine.
export CLIPBOARD_MANAGER_UPDATE_DELAY=3600
export CLIPBOARD_MANAGER_BASE_URL=http://127.0.0.1:9/

# WxH+X+Y from the absolute position (xwininfo's -geometry counts from the right or bottom edge
# for a window that touches it).
geometry() {
  window_info "$(main_window)" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { if (w != "") printf "%sx%s+%s+%s\n", w, h, x, y }'
}
is_geometry() { [ "$(geometry)" = "$1" ]; }
expect_geometry() { # NAME GEOMETRY: waits for it, and says what it was instead
  if wait_until 20 is_geometry "$2"; then
    printf 'ok   %s\n' "$1"
  else
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$(geometry)"
    failures=$((failures + 1))
  fi
}
picture() {
  [ -n "${VIEWS_FIT_SHOTS:-}" ] && screen_png "$VIEWS_FIT_SHOTS/$1.png" 2>/dev/null
  return 0
}

# run_at DPI: starts the program at that DPI and opens the list at the pointer, then Settings.
run_at() {
  "$WINE_RUN" --prefix="$PREFIX" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  rm -f "$app_log"
  start_bg --background
  expect_true "$1 DPI: started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
  xdotool mousemove 600 300
  post_message 0x8008 5000 >/dev/null
}

run_at 96
expect_geometry "100 %: the list, 460 x 540 at the pointer, pushed up from the bottom" "460x540+588+228"
xdotool key ctrl+comma
expect_geometry "100 %: Settings fits, 540 x 760" "540x760+413+4"
picture settings-100
post_message 0x8009 5000 >/dev/null
expect_true "100 %: quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'

run_at 144
expect_geometry "150 %: the list is cut to the screen's height, 690 x 768" "690x768+582+0"
xdotool key ctrl+comma
expect_geometry "150 %: Settings is cut to the screen, 810 x 768" "810x768+278+0"
picture settings-150-top
# To the end of the page: Check Now stands 94 points left of the window's right edge and 42 above
# its bottom (the 16 points below the last group, 4 inside it, half the 44-point row).
xdotool mousemove 680 400
for _ in $(seq 40); do xdotool click 5; done
picture settings-150-bottom
xdotool mousemove $((278 + 810 - 94 * 3 / 2)) $((768 - 42 * 3 / 2)) click 1
expect_geometry "150 %: Check Now at the bottom of the page opens Software Update" "780x600+293+84"
picture update-150
post_message 0x8009 5000 >/dev/null
expect_true "150 %: quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
