#!/usr/bin/env bash
# Damaged fonts in the user's fonts folder, which any program of the user may write to. The prefix
# has no icon font, so snapshot mode looks for the icons' characters in the fonts folders, and each
# damaged font of make_test_fonts.py claims them; each once crashed the program or ran it out of
# memory. Alone in the folder, each must let snapshot mode write its six pictures, print "snapshot:
# done" and end with 0, with the list's text drawn. Then a colour emoji font in the system fonts
# folder: an emoji of a copied text is drawn in its colours in the history list.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

test_fonts="$(dirname "$EXE")/../test-fonts"
user_fonts="$PREFIX/drive_c/users/$(id -un)/AppData/Local/Microsoft/Windows/Fonts"
system_fonts="$PREFIX/drive_c/windows/Fonts"
pixels="$(dirname "$0")/png_pixels.py"
expect_true "test fonts built" test -f "$test_fonts/crafted/cmap4-huge.ttf" -a -f "$test_fonts/emoji/seguiemj.ttf"
mkdir -p "$user_fonts" "$system_fonts"

for font in hhea-at-zero.ttf ttc-version-1-1.ttc loca-1gib.ttf cmap4-huge.ttf cff-zeroes.otf; do
  cp "$test_fonts/crafted/$font" "$user_fonts/"
  shots="$scratch/shots-$font"
  out=$(set -o pipefail; timeout 120 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --snapshot "$(win_path "$shots")" \
        </dev/null 2>"$scratch/wine-$font.log" | tr -d '\r')
  rc=$?
  expect_eq "$font: exit code" 0 "$rc"
  expect_eq "$font: the last line" "snapshot: done" "$(tail -n 1 <<<"$out")"
  for name in list-light settings-light preview-light list-dark settings-dark preview-dark; do
    expect_true "$font: $name.png written" test -s "$shots/$name.png"
  done
  # The light list's text colour (#1b1b1b) fills the stems of its letters.
  if [ -s "$shots/list-light.png" ]; then
    text=$(python3 "$pixels" "$shots/list-light.png" 1b1b1b | sed -n 2p)
    expect_true "$font: the list's text is drawn (${text} px of #1b1b1b)" test "${text:-0}" -gt 1500
  fi
  [ "$rc" -eq 0 ] || tail -n 20 "$scratch/wine-$font.log"
  rm -f "$user_fonts/$font"
done

# A text with U+1F389, which the text font (DejaVu Sans under Wine) lacks: the test emoji font draws
# it as a yellow cone with red and blue confetti.
cp "$test_fonts/emoji/seguiemj.ttf" "$system_fonts/seguiemj.ttf"
printf '{"keep_all": true}' >"$data/settings.json"
start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
in_history() { cat "$data"/*.json 2>/dev/null | grep -qF "Party time"; }
printf 'Party time \360\237\216\211 tonight' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the copied text is in the history" wait_until 30 in_history
kill "$xclip_pid" 2>/dev/null
xdotool mousemove 300 200
post_message 0x8008 5000 >/dev/null
listed() { [ -n "$(main_window)" ] && window_info "$(main_window)" | grep -q "IsViewable"; }
expect_true "WM_APP+8 shows the list" wait_until 20 listed
# Strongly coloured pixels: nothing else of the list window is yellow, red or blue.
colours() {
  screen_png "$scratch/list.png" --window "$(main_window)" >/dev/null 2>&1 || return 1
  python3 - "$(dirname "$0")" "$scratch/list.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_png
w, h, c, rows = read_png(sys.argv[2])
found = {"yellow": 0, "red": 0, "blue": 0}
for row in rows:
    for x in range(0, w * c, c):
        r, g, b = row[x], row[x + 1], row[x + 2]
        if r > 200 and g > 150 and b < 60:
            found["yellow"] += 1
        elif r > 180 and g < 70 and b < 80:
            found["red"] += 1
        elif r < 70 and g < 140 and b > 200:
            found["blue"] += 1
print(" ".join(f"{k}={v}" for k, v in found.items()))
sys.exit(0 if all(v >= 3 for v in found.values()) else 1)
PY
}
expect_true "the emoji is drawn in colour" wait_until 20 colours
# For a look at the pictures: HOSTILE_FONTS_SHOTS=FOLDER ctest -R e2e_hostile_fonts
if [ -n "${HOSTILE_FONTS_SHOTS:-}" ]; then
  cp "$scratch/list.png" "$HOSTILE_FONTS_SHOTS/list-emoji.png" 2>/dev/null
  cp -r "$scratch"/shots-* "$HOSTILE_FONTS_SHOTS/" 2>/dev/null
fi
post_message 0x8009 5000 >/dev/null
wait_pid_for "$last_pid" 20 >/dev/null
finish
