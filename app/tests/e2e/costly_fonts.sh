#!/usr/bin/env bash
# Valid fonts in the user's fonts folder that cost FreeType minutes (make_test_fonts.py, costly/):
# anyone may install a font for themselves alone. One draws each character as 20 colour layers of a
# glyph 32 times its height, one has 65,535 character-map records. Both claim the icons' characters,
# which the prefix has no font for, and the emoji U+1F389. Alone in the folder, each lets snapshot
# mode write its six pictures and end with 0, with the list's text drawn; both there, the list of a
# running copy shows a copied text with the emoji and answers its keys.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

test_fonts="$(dirname "$EXE")/../test-fonts"
user_fonts="$PREFIX/drive_c/users/$(id -un)/AppData/Local/Microsoft/Windows/Fonts"
pixels="$(dirname "$0")/png_pixels.py"
costly=(colr-layers.ttf cmap-records.ttf)
expect_true "test fonts built" test -f "$test_fonts/costly/colr-layers.ttf" -a -f "$test_fonts/costly/cmap-records.ttf"
mkdir -p "$user_fonts"

# The light list's text colour (#1b1b1b) fills the stems of its letters.
text_pixels() { python3 "$pixels" "$1" 1b1b1b | sed -n 2p; }

for font in "${costly[@]}"; do
  cp "$test_fonts/costly/$font" "$user_fonts/"
  shots="$scratch/shots-$font"
  out=$(set -o pipefail; timeout 120 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --snapshot "$(win_path "$shots")" \
        </dev/null 2>"$scratch/wine-$font.log" | tr -d '\r')
  rc=$?
  expect_eq "$font: exit code" 0 "$rc"
  expect_eq "$font: the last line" "snapshot: done" "$(tail -n 1 <<<"$out")"
  for name in list-light settings-light preview-light list-dark settings-dark preview-dark; do
    expect_true "$font: $name.png written" test -s "$shots/$name.png"
  done
  if [ -s "$shots/list-light.png" ]; then
    text=$(text_pixels "$shots/list-light.png")
    expect_true "$font: the list's text is drawn (${text} px of #1b1b1b)" test "${text:-0}" -gt 1500
  fi
  [ "$rc" -eq 0 ] || tail -n 20 "$scratch/wine-$font.log"
  rm -f "$user_fonts/$font"
done

for font in "${costly[@]}"; do cp "$test_fonts/costly/$font" "$user_fonts/"; done
printf '{"keep_all": true}' >"$data/settings.json"
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
in_history() { cat "$data"/*.json 2>/dev/null | grep -qF "Party time"; }
printf 'Party time \360\237\216\211 tonight' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the copied text is in the history" wait_until 30 in_history
kill "$xclip_pid" 2>/dev/null
map_state() { window_info "$(main_window)" | awk '/Map State:/ { print $3 }'; }
is_state() { [ "$(map_state)" = "$1" ]; }
xdotool mousemove 300 200
post_message 0x8008 5000 >/dev/null
expect_true "WM_APP+8 shows the list" wait_until 20 is_state IsViewable
# It is drawn: mostly the light window's white, and its texts in dark pixels (a window not drawn yet
# is all black or all white).
list_drawn() {
  screen_png "$scratch/list.png" --window "$(main_window)" >/dev/null 2>&1 || return 1
  python3 - "$(dirname "$0")" "$scratch/list.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_png
w, h, c, rows = read_png(sys.argv[2])
white = dark = 0
for row in rows:
    for x in range(0, w * c, c):
        white += min(row[x], row[x + 1], row[x + 2]) > 250
        dark += max(row[x], row[x + 1], row[x + 2]) < 90
sys.exit(0 if white > w * h // 2 and dark > 100 else 1)
PY
}
expect_true "the list is drawn" wait_until 20 list_drawn
# Shown from outside, the window may take a moment to get the keyboard: Esc again until it hides.
esc_hides() { is_state IsUnMapped || { xdotool key Escape; false; }; }
expect_true "the list answers: Esc hides it" wait_until 10 esc_hides
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
