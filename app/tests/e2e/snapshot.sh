#!/usr/bin/env bash
# Snapshot mode draws the six pictures of the main window: names, order, sizes, "snapshot: done",
# exit 0, and the background and selected-row colours of the light and dark theme, also at 144 DPI;
# and the run leaves no data folder of its own behind.
set -u
source "$(dirname "$0")/lib.sh"
ensure_display
make_scratch
pixels="$(dirname "$0")/png_pixels.py"
desktop='HKCU\Control Panel\Desktop'
restore_dpi() { "$WINE_RUN" --prefix="$PREFIX" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1; }
trap 'restore_dpi; cleanup_started' EXIT

# Wine has no Windows icon font; the build made a small one so glyphs never draw as "?".
icon_font="$(dirname "$EXE")/../test-fonts/SegoeIcons.ttf"
fonts_dir="$PREFIX/drive_c/windows/Fonts"
expect_true "test icon font built" test -f "$icon_font"
mkdir -p "$fonts_dir" && cp "$icon_font" "$fonts_dir/SegoeIcons.ttf"

# The window is 2 x min(view height, work-area height / 2 - 8) pixels high; Wine's work area is the screen.
size=$(screen_size) || fail_now "the display's size is unknown"
screen_h=${size#*x}
height_for() { local limit=$((screen_h / 2 - 8)); [ "$1" -lt "$limit" ] && limit=$1; echo $((2 * limit)); }

check_run() {
  local label=$1 shots="$scratch/shots-$1/ä" out rc name
  out=$(set -o pipefail; timeout 120 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --snapshot "$(win_path "$shots")" </dev/null 2>/dev/null | tr -d '\r')
  rc=$?
  expect_eq "$label: exit code" 0 "$rc"
  local expected="" w h
  for name in list-light settings-light preview-light list-dark settings-dark preview-dark; do
    case $name in
      list-*) w=920 h=$(height_for 540) ;;
      settings-*) w=1080 h=$(height_for 760) ;;
      preview-*) w=1344 h=$(height_for 492) ;;
    esac
    expected+="snapshot: wrote $(win_path "$shots")\\$name.png (${w}x${h})"$'\n'
  done
  expected+="snapshot: done"
  expect_eq "$label: output" "$expected" "$out"
  for name in list-light settings-light preview-light list-dark settings-dark preview-dark; do
    expect_true "$label: $name.png written" test -s "$shots/$name.png"
  done
  # Background and the selected (fourth) row: window_bg and accent_tint of each theme.
  local light dark
  light=$(python3 "$pixels" "$shots/list-light.png" ffffff d3eee5 272727 | tr '\n' ' ')
  dark=$(python3 "$pixels" "$shots/list-dark.png" 272727 1e4a3d ffffff | tr '\n' ' ')
  read -r size bg sel other <<<"$light"
  expect_eq "$label: list-light size" "920x$(height_for 540)" "$size"
  # The search field has the keyboard: its caret is in the picture, steady, whenever it is taken.
  expect_true "$label: list-light shows the search field's caret" python3 -c '
import sys; sys.path.insert(0, sys.argv[1]); from png_pixels import read_png
w, h, c, rows = read_png(sys.argv[2])
sys.exit(not any(all(max(rows[y][x * c:x * c + 3]) < 128 for y in range(46, 65)) for x in range(78, 92)))' \
    "$(dirname "$pixels")" "$shots/list-light.png"
  expect_true "$label: list-light background is #ffffff (${bg} px)" test "$bg" -gt 400000
  expect_true "$label: list-light selected row is #d3eee5 (${sel} px)" test "$sel" -gt 40000
  # Antialiased text may hit the other colour now and then; a background would be hundreds of thousands.
  expect_true "$label: no dark background in the light list (${other} px)" test "$other" -lt 2000
  read -r size bg sel other <<<"$dark"
  expect_true "$label: list-dark background is #272727 (${bg} px)" test "$bg" -gt 400000
  expect_true "$label: list-dark selected row is #1e4a3d (${sel} px)" test "$sel" -gt 40000
  expect_true "$label: no light background in the dark list (${other} px)" test "$other" -lt 2000
  # Settings: the page's header_bg around white (light) or #343434 (dark) groups, and the switched-on
  # toggles and chips in accent_strong #136e55.
  local theme fill page
  for theme in light dark; do
    [ "$theme" = light ] && fill=ffffff page=f3f3f3 || fill=343434 page=202020
    read -r size bg group on <<<"$(python3 "$pixels" "$shots/settings-$theme.png" "$page" "$fill" 136e55 | tr '\n' ' ')"
    expect_true "$label: settings-$theme page is #$page (${bg} px)" test "$bg" -gt 150000
    expect_true "$label: settings-$theme groups are #$fill (${group} px)" test "$group" -gt 400000
    expect_true "$label: settings-$theme switched on in #136e55 (${on} px)" test "$on" -gt 10000
  done
  # Every icon of the test font is the same ring: the stepper's two buttons must look alike, or one
  # of its glyphs is missing from the font atlas and draws as the fallback character.
  [ "$label" = 96dpi ] && expect_true "$label: the stepper's two glyphs are both in the atlas" python3 -c '
import sys; sys.path.insert(0, sys.argv[1]); from png_pixels import read_png
w, h, c, rows = read_png(sys.argv[2])
crop = lambda x: [r[x * c:(x + 56) * c] for r in rows[172:228]]
sys.exit(crop(738) != crop(926))' "$(dirname "$pixels")" "$shots/settings-light.png"
}

restore_dpi
check_run 96dpi
# The run's own data folder (its demo history) goes when it ends, and SelfTest with it when empty.
leftovers() { find "$scratch/cache" -path '*SelfTest*' 2>/dev/null; }
expect_eq "no snapshot data folder is left behind" "" "$(leftovers)"
"$WINE_RUN" --prefix="$PREFIX" reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
check_run 144dpi
expect_eq "no snapshot data folder is left behind at 144 DPI either" "" "$(leftovers)"
finish
