#!/usr/bin/env bash
# A copy left out for its size is told, not dropped without a word: a 7 MiB text is recorded, a 9 MiB
# one is not, and app.log and the list's line say it was left out and what the limit is.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

real_clipboard_keeping_all

# big_text TAG MIB: a text of MIB mebibytes that starts with TAG.
big_text() {
  { printf '%s ' "$1"; head -c $(($2 * 1024 * 1024 - ${#1} - 1)) /dev/zero | tr '\0' 'a'; } >"$scratch/$1.txt"
}

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45

tag=$RANDOM$RANDOM
told="A copied text was left out: texts over 8 MiB aren't recorded"
big_text "seven-$tag" 7
xclip_copy -i "$scratch/seven-$tag.txt"
expect_true "a 7 MiB text is recorded" wait_until 60 history_has "seven-$tag"
expect_true "and nothing is said of it" eval '! file_has "$app_log" "left out"'

big_text "nine-$tag" 9
xclip_copy -i "$scratch/nine-$tag.txt"
expect_true "a 9 MiB text is told in app.log, with the limit" wait_for_text "$app_log" "$told" 60
expect_true "and is not recorded" eval '! history_has "nine-$tag"'

post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its line says it" wait_until 10 error_line_shown "$(main_window)"
[ -n "${LEFT_OUT_SHOTS:-}" ] && screen_png "$LEFT_OUT_SHOTS/list-left-out.png" --window "$(main_window)"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 30 >/dev/null'
expect_true "app.log said it once" file_count_is "$app_log" "$told" 1
finish
