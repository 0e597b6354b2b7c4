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
system_fonts="$PREFIX/drive_c/windows/Fonts"
expect_true "test fonts built" test -f "$test_fonts/crafted/cmap4-huge.ttf" -a -f "$test_fonts/emoji/seguiemj.ttf"
mkdir -p "$system_fonts"

for font in hhea-at-zero.ttf ttc-version-1-1.ttc loca-1gib.ttf cmap4-huge.ttf cff-zeroes.otf; do
  snapshot_with_user_font "$test_fonts/crafted/$font"
done

# A text with U+1F389, which the text font (DejaVu Sans under Wine) lacks: the test emoji font draws
# it as a yellow cone with red and blue confetti.
cp "$test_fonts/emoji/seguiemj.ttf" "$system_fonts/seguiemj.ttf"
list_a_copy $'Party time \360\237\216\211 tonight' "Party time"
# Strongly coloured pixels: nothing else of the list window is yellow, red or blue.
colours() {
  main_window_pixels '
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
sys.exit(0 if all(v >= 3 for v in found.values()) else 1)'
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
