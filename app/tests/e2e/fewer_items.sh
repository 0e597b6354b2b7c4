#!/usr/bin/env bash
# "Fewer" under "Items to remember" against the real program, with 19 unpinned items and one pinned
# kept on disk: a lower count that removes nothing (30 to 20) takes effect at once; one that would
# remove the 9 oldest (20 to 10) asks first, and Cancel keeps the count and every item (More then goes
# from 20 to 30); confirmed, the count is 10 and the 10 newest stay with the pinned one. The question
# is looked at on the screen, with no hover text left beside it.
#
# Layout at 96 DPI as settings_page.sh works it out: Settings is 540 x 760 centred at (690, 160), the
# "Items to remember" row's centre is 100 down, its controls end at x = 491: More 15 in from there,
# Fewer 15 in from the left end of the count's 48-point box (30 + 8 + 48 + 8 + 15 = 109).
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script
export CLIPBOARD_MANAGER_FIXTURE=
pixels="$(dirname "$0")/settings_pixels.py"

printf '{"max_items": 30, "keep_all": true}' >"$data/settings.json"
write_text_items "$data" fe0000 19 100
# The texts of an item file, in its order.
texts_in() { python3 -c 'import json,sys; print(" ".join(i["text"].split()[1] for i in json.load(open(sys.argv[1]))["items"]))' "$1" 2>/dev/null; }
texts_are() { [ "$(texts_in "$1")" = "$2" ]; }
max_items_is() { [ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["max_items"])' "$data/settings.json" 2>/dev/null)" = "$1" ]; }
all_19="0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"
newest_10="0 1 2 3 4 5 6 7 8 9"
shots() { [ -n "${FEWER_SHOTS:-}" ] && screen_png "$FEWER_SHOTS/$1.png" "${@:2}"; return 0; }

geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
win_x=690 win_y=160
click() { xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1; }
y_items=100
more() { click $((491 - 15)) $y_items; }
fewer() { click $((491 - 109)) $y_items; }
# The question: the window of the program's title that is not the main window.
main_id=
question() {
  xdotool search --onlyvisible --name '^Tavrin Clipboard Manager$' 2>/dev/null | grep -vx "$main_id" | head -n 1
}
question_shown() { [ -n "$(question)" ]; }
question_drawn() { dialog_drawn "$(question)"; }
# Remove, left of Cancel (Cancel is the default): a click on the question's text gives it the
# keyboard, then Shift+Tab and Enter.
answer_remove() {
  eval "$(xdotool getwindowgeometry --shell "$(question)")"
  xdotool mousemove $((X + 20)) $((Y + 12)) click 1 sleep 0.3 key shift+Tab Return
}

start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
xdotool mousemove 700 300
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_geometry "460x540+688+288"
xdotool key ctrl+comma
expect_true "Ctrl+, opens Settings" wait_until 20 is_geometry "540x760+690+160"
main_id=$(main_window)
# The row stands where the sizes say: the separator under it (#eaeaea) 22 below its centre.
row_in_place() {
  screen_png "$scratch/window.ppm" --window "$main_id" &&
    [ "$(python3 "$pixels" "$scratch/window.ppm" count eaeaea 40 $((y_items + 21)) 60 $((y_items + 24)) 12)" -gt 20 ]
}
expect_true "the Items to remember row stands where the sizes say" wait_until 10 row_in_place
shots settings --window "$main_id"
under_fewer="90x26+$((win_x + 491 - 109 - 45))+$((win_y + y_items + 20))"
screen_png "$scratch/before.ppm" "$under_fewer"
differs_from_before() { screen_png "$scratch/now.ppm" "$under_fewer" && ! cmp -s "$scratch/before.ppm" "$scratch/now.ppm"; }

fewer
expect_true "Fewer, 30 to 20, removes nothing: at once" wait_until 10 max_items_is 20
expect_eq "no question" "" "$(question)"
expect_eq "every item stays" "$all_19" "$(texts_in "$data/history.json")"

# Fewer's hover text stands under it, and not beside the question: the frame on screen while the
# question is up is drawn without it. What it covers is compared with the same place before the
# pointer came to the row.
xdotool mousemove $((win_x + 491 - 109)) $((win_y + y_items))
expect_true "the pointer on Fewer shows its hover text" wait_until 10 differs_from_before
shots fewer-hover
fewer
expect_true "Fewer, 20 to 10, asks first" wait_until 20 question_shown
expect_true "the question is drawn, with its text" wait_until 20 question_drawn
shots question
expect_true "and no hover text stands beside it" eval '! differs_from_before'
xdotool key --window "$(question)" Escape
expect_true "Esc cancels the question" wait_until 20 eval '! question_shown'
more
expect_true "cancelled, the count stayed 20: More goes to 30" wait_until 10 max_items_is 30
expect_eq "cancelled, every item stays" "$all_19" "$(texts_in "$data/history.json")"

fewer
expect_true "Fewer, 30 to 20" wait_until 10 max_items_is 20
fewer
expect_true "Fewer, 20 to 10, asks again" wait_until 20 question_shown
answer_remove
expect_true "Remove closes the question" wait_until 20 eval '! question_shown'
expect_true "the count is 10" wait_until 10 max_items_is 10
expect_true "the 10 newest items stay" wait_until 20 texts_are "$data/history.json" "$newest_10"
expect_eq "the pinned item stays" "100" "$(texts_in "$data/pinned.json")"
shots settings-10 --window "$main_id"

post_message 0x8009 5000 >/dev/null
expect_true "quits" eval 'wait_pid_for "$last_pid" 20 >/dev/null'
finish
