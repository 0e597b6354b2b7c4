#!/usr/bin/env bash
# Valid fonts in the user's fonts folder that cost FreeType minutes (make_test_fonts.py, costly/):
# anyone may install a font for themselves alone. One draws each character as 20 colour layers of a
# glyph 32 times its height, one has 65,535 character-map records, one's glyph calls a tree of CFF
# subroutines that costs about a second a load, one draws U+1F389 as 48 colour layers of such glyphs
# a tenth as costly. They claim the icons' characters, which the prefix has no font for, and the
# emoji U+1F389 (the last one only the emoji). Alone in the folder, each lets snapshot mode write its
# six pictures and end with 0, with the list's text drawn; the glyph that costs a second is never
# drawn: its pictures show the mark of a missing character where the icons go, as those of the font
# FreeType never opens. So do they with eight copies of it on a busy machine (more checks given up on
# than may run at once, and every core wanted), where the text font once drew every character as that
# mark. All there, the list of a running copy shows a copied text with the emoji and answers its keys.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

test_fonts="$(dirname "$EXE")/../test-fonts"
costly=("$test_fonts/costly/colr-layers.ttf" "$test_fonts/costly/cmap-records.ttf" "$test_fonts/costly/cff-subrs.otf"
        "$test_fonts/costly/colr-cff-layers.otf")
for font in "${costly[@]}"; do expect_true "test font ${font##*/} built" test -f "$font"; done

for font in "${costly[@]}"; do snapshot_with_user_font "$font"; done
# The pictures of the light list and Settings: the icons drawn with no font for them, and with the
# costly glyph refused.
for name in list-light settings-light; do
  expect_true "cff-subrs.otf: $name.png as with no font for the icons" \
    cmp -s "$scratch/shots-cmap-records.ttf/$name.png" "$scratch/shots-cff-subrs.otf/$name.png"
done

# Eight copies, and the snapshot sharing two of this script's cores with four busy loops.
mkdir -p "$scratch/copies"
copies=()
for i in 1 2 3 4 5 6 7 8; do
  cp "$test_fonts/costly/cff-subrs.otf" "$scratch/copies/cff-subrs-$i.otf"
  copies+=("$scratch/copies/cff-subrs-$i.otf")
done
cores=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
busy=()
stop_busy() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null; busy=(); }
trap 'stop_busy; cleanup_started' EXIT
for _ in 1 2 3 4; do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  busy+=($!)
done
snapshot_through=(taskset -c "$cores")
snapshot_limit=300
snapshot_with_user_fonts eight-copies-busy "${copies[@]}"
stop_busy
snapshot_through=()
snapshot_limit=120
for name in list-light settings-light list-dark settings-dark; do
  expect_true "eight copies on a busy machine: $name.png as with no font for the icons" \
    cmp -s "$scratch/shots-cmap-records.ttf/$name.png" "$scratch/shots-eight-copies-busy/$name.png"
done
# For a look at the pictures: COSTLY_FONTS_SHOTS=FOLDER ctest -R e2e_costly_fonts
[ -n "${COSTLY_FONTS_SHOTS:-}" ] && cp -r "$scratch"/shots-* "$COSTLY_FONTS_SHOTS/" 2>/dev/null

cp "${costly[@]}" "$(user_fonts_dir)/"
list_a_copy $'Party time \360\237\216\211 tonight' "Party time"
# It is drawn: mostly the light window's white, and its texts in dark pixels (a window not drawn yet
# is all black or all white).
list_drawn() {
  main_window_pixels '
white = dark = 0
for row in rows:
    for x in range(0, w * c, c):
        white += min(row[x], row[x + 1], row[x + 2]) > 250
        dark += max(row[x], row[x + 1], row[x + 2]) < 90
sys.exit(0 if white > w * h // 2 and dark > 100 else 1)'
}
expect_true "the list is drawn" wait_until 20 list_drawn
# Shown from outside, the window may take a moment to get the keyboard: Esc again until it hides.
esc_hides() { ! is_mapped || { xdotool key Escape; false; }; }
expect_true "the list answers: Esc hides it" wait_until 10 esc_hides
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
