# Sourced after lib.sh by the scripts that work the notification-area menu in Wine's tray window,
# watch for balloons, read the history list's error line, answer the quit's question, look at a
# question of Windows' own or lock the data folder. (Not a .sh file: every *.sh here is a test of its own.)

geometry_of() { window_info "$1" | awk '/-geometry/ { print $2 }'; }

# --- The notification-area menu ---
# A right click on the icon in Wine's tray window opens it; it is the program's unnamed window.
# Its entries are 17 pixels high and its separators 9; the middle of "Quit", the last entry, is 12
# above the menu's bottom. Each MENU_ value is an entry's distance above the bottom.
MENU_CHECK_FOR_UPDATES=$((12 + 17))
MENU_SETTINGS=$((12 + 17 * 2))
MENU_CLEAR_HISTORY=$((12 + 17 * 2 + 9 + 17))
# Only a window that is mapped and on the screen: the program has other unnamed windows, and one
# of 720 x 480 at -32000, -32000, there for a moment, once took the click meant for the menu.
menu_geometry() {
  local id geometry
  while read -r id geometry; do
    window_info "$id" | grep -q 'IsViewable' || continue
    echo "$geometry"
    return 0
  done < <(xwininfo -root -children |
    awk '/"tavrin clipboard manager.exe"/ && /has no name/ && $0 !~ / 1x1\+/ && $(NF - 1) !~ /\+-/ { print $1, $(NF - 1) }')
  return 1
}
menu_shown() { [ -n "$(menu_geometry)" ]; }
# Wine's explorer drops its tray window a little after the last icon goes and makes a new one for
# the next icon: after a restart the tray may be mapped a moment after the program's own windows.
tray_shown() { [ -n "$(tray_window)" ]; }
# pick_from_menu MENU_VALUE: opens the menu and clicks that entry.
pick_from_menu() {
  local w h x y
  wait_until 20 tray_shown || { echo "no tray window"; return 1; }
  IFS='x+' read -r w h x y <<<"$(geometry_of "$(tray_window)")"
  xdotool mousemove $((x + 8)) $((y + 10)) click 3
  wait_until 10 menu_shown || { echo "no menu"; return 1; }
  IFS='x+' read -r w h x y <<<"$(menu_geometry)"
  # Printed with the other logs when the script fails.
  echo "menu ${w}x${h}+${x}+${y}: a click at $((x + 40)),$((y + h - $1))" >>"$scratch/menu.log"
  xdotool mousemove $((x + 40)) $((y + h - $1)) click 1
}

# --- Balloons: Wine shows one as an unnamed window of its tray's process ---
balloon() {
  xwininfo -root -children | awk '/"explorer.exe"/ && /has no name/ && $0 !~ / 1x1\+/ { print $1 }' |
    while read -r id; do window_info "$id" | grep -q 'IsViewable' && echo "$id"; done | head -n 1
}
balloon_shown() { [ -n "$(balloon)" ]; }
no_balloon() { [ -z "$(balloon)" ]; }

# --- The history list's error line ---
# error_line_shown WINDOW: the footer's status text stands in the warning colour (light theme,
# 460 x 540 at 100 %), read from a picture of the window.
error_line_shown() {
  screen_png "$scratch/list.ppm" --window "$1" &&
    [ "$(python3 "$(dirname "${BASH_SOURCE[0]}")/settings_pixels.py" "$scratch/list.ppm" count c96a00 0 507 300 540 40)" -gt 20 ]
}

# --- The question before a quit that would lose what couldn't be saved ---
# The one window of the program's title on screen (the main window stays hidden when the program was
# started with --background).
quit_question() { window_named 'Tavrin Clipboard Manager'; }
quit_question_shown() { [ -n "$(quit_question)" ]; }
# Its buttons, from its bottom right corner: Quit Anyway, and Try Again to its left.
click_quit_anyway() { click_quit_question 50; }
click_try_again() { click_quit_question 140; }
click_quit_question() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$(geometry_of "$(quit_question)")"
  xdotool mousemove $((x + w - $1)) $((y + h - 17)) click 1
}

# --- A question of Windows' own (a task dialog) ---
# dialog_drawn WINDOW: the window, read from the screen, shows its face with text on it: mostly light
# (the dialog's face), with dark text, where a box never drawn is all black.
dialog_drawn() {
  [ -n "$1" ] && screen_png "$scratch/question.ppm" --window "$1" || return 1
  python3 - "$scratch/question.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width, height = map(int, size.split())
sums = [sum(pixels[i:i + 3]) for i in range(0, width * height * 3, 3)]
dark = sum(1 for v in sums if v < 3 * 90)
light = sum(1 for v in sums if v > 3 * 200)
if light <= len(sums) // 2 or dark <= len(sums) // 200:
    sys.exit(f"the question's {width}x{height} pixels: {light} light, {dark} dark")
PY
}

# --- A data folder that can't be written ---
# Under Wine as root a read-only folder may still be written to: an immutable one may not. The
# folder (and the folders in it named, such as "$data/images") is made writable again when the
# script ends.
lock_data_folder() {
  trap 'unlock_data_folder; cleanup_started' EXIT
  chattr +i "$data" "$@" || { echo "FAIL chattr +i is not allowed here: the test needs it"; exit 1; }
}
unlock_data_folder() { chattr -i "$data/images" "$data" 2>/dev/null; return 0; }

# --- Pictures to copy ---
# make_png FILE SEED: a noisy little picture, different for each seed, as a PNG file.
make_png() {
  python3 - "$1" "$2" <<'PY'
import random, struct, sys, zlib
random.seed(int(sys.argv[2]))
w, h = 64, 48
rows = b"".join(b"\0" + bytes(random.getrandbits(8) for _ in range(w * 3)) for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
}
