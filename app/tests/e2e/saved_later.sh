#!/usr/bin/env bash
# What couldn't be saved is saved later. With the data folder and its picture folder made immutable (a
# disk that takes no writes), two texts and a picture are copied: each is in the history and app.log
# says once that a copy couldn't be saved. Once the folder can be written again, the history files and the picture
# file hold them a while later, with no copy after them. Then the picture folder, and then the whole
# data folder, are deleted while the program runs: the next copies make them again, with the
# settings, so that a start after the quit finds every copy.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all
mkdir -p "$data/images"
tag=$RANDOM$RANDOM

copy_text() { printf '%s' "$1" | xclip_copy; }
copy_picture() { xclip_copy -t image/png -i "$1"; }
# history.json holds TEXT
history_has() { [ -f "$data/history.json" ] && grep -qF -- "$1" "$data/history.json"; }
pictures() { find "$data/images" -maxdepth 1 -name '*.png' ! -name '*.thumb.png' 2>/dev/null | wc -l; }
pictures_are() { [ "$(pictures)" -eq "$1" ]; }

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
copy_text "before $tag"
expect_true "a copy is saved" wait_until 30 history_has "before $tag"

lock_data_folder "$data/images"
copy_text "first unsaved $tag"
expect_true "a text copied while nothing can be written: app.log says it" \
  wait_for_text "$app_log" "A copy is in the history but couldn't be saved: Couldn't write the history files in" 30
copy_text "second unsaved $tag"
expect_true "a second one" copy_read
make_png "$scratch/one.png" 1
copy_picture "$scratch/one.png"
expect_true "a picture" copy_read
unlock_data_folder

# The saver tries again by itself after a wait that grows (1, 2, 4 ... s): no copy comes meanwhile.
expect_true "the texts are saved later without another copy" wait_until 60 history_has "second unsaved $tag"
expect_true "so is the first" history_has "first unsaved $tag"
expect_true "and the picture, with its file" wait_until 30 pictures_are 1
expect_true "which history.json names" history_has '"kind": "image"'

rm -rf "$data/images"
make_png "$scratch/two.png" 2
copy_picture "$scratch/two.png"
expect_true "a picture copied after its folder was deleted makes it again" wait_until 30 pictures_are 1
rm -rf "$data"
copy_text "after the folder went $tag"
expect_true "a copy after the data folder was deleted makes it again" \
  wait_until 30 history_has "after the folder went $tag"
expect_true "with the settings, which keep the history" file_has "$data/settings.json" '"keep_all": true'
kill "$xclip_pid" 2>/dev/null
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "quits" "$last_pid" 30

# A start on what was saved: with the settings made again, the history kept on disk stays (with the
# defaults the start would delete history.json).
: >"$app_log"
start_bg --background
expect_true "starts again" wait_for_text "$app_log" "started " 45
expect_true "nothing was damaged or missing" eval '! file_has "$app_log" "damaged" && ! file_has "$app_log" "missing"'
expect_true "history.json still holds the copy" history_has "after the folder went $tag"
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "quits again" "$last_pid" 30
finish
