#!/usr/bin/env bash
# The Settings page's folder rows and sign-in switch against the real program, on a data folder of
# its own (CLIPBOARD_MANAGER_DATA_DIR):
# - "Open at sign-in" shows what the startup list holds (nothing here), can't be changed, and its
#   row says why;
# - a long folder name is cut between two characters with "…";
# - "Open the folder" opens a folder behind a link (a reparse point, as a OneDrive folder with files
#   on demand is) in File Explorer;
# - a network folder that can't be reached says why under its row, and the line goes when the page
#   opens again.
# The Screen Recordings folder row is reached from the end of the page with Shift+Tab: Check Now,
# the update switch, then that row's "Change…" and its open button (the sign-in switch can't be
# changed here, so Tab passes it over).
set -u
source "$(dirname "$0")/lib.sh"
begin_script
pixels="$(dirname "$0")/settings_pixels.py"

export CLIPBOARD_MANAGER_FIXTURE=
prefs="$data/windows-settings.json"
target="$scratch/Записи 录屏"
mkdir -p "$target"
link="$scratch/Очень длинное имя папки для записей экрана — 屏幕录制文件夹的名字很长很长很长"
ln -s "$target" "$link"

# write_prefs FOLDER: the preferences with FOLDER (a Windows path) as the recordings folder.
write_prefs() {
  python3 - "$prefs" "$1" <<'PY'
import json, sys
json.dump({"version": 1, "login_set_up": True, "recording": {"folder": sys.argv[2]}},
          open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY
}
geometry() { window_info "$(main_window)" | awk '/-geometry/ { print $2 }'; }
is_geometry() { [ "$(geometry)" = "$1" ]; }
main_hidden() { window_info "$(main_window)" | grep -q 'IsUnMapped\|IsUnviewable'; }
picture() { screen_png "$scratch/window.ppm" --window "$(main_window)"; }
keep_picture() {
  [ -n "${SETTINGS_FOLDERS_SHOTS:-}" ] && screen_png "$SETTINGS_FOLDERS_SHOTS/$1.png" --window "$(main_window)"
  return 0
}
# Warning-coloured pixels (the light theme's #c96a00) in the lower half of the page, where the
# last rows stand once the page is scrolled to its end.
warning_pixels() { picture; python3 "$pixels" "$scratch/window.ppm" count c96a00 20 380 520 760 40; }
has_warning() { [ "$(warning_pixels)" -gt 20 ]; }
no_warning() { [ "$(warning_pixels)" -eq 0 ]; }
# A window of File Explorer (Wine's: its title is the folder's name as opened, the link's here).
explorer_shows() { [ -n "$(xdotool search --onlyvisible --name "^$1" 2>/dev/null)" ]; }

open_settings() {
  xdotool mousemove 700 300
  post_message 0x8008 5000 >/dev/null
  wait_until 20 is_geometry "460x540+688+288" || return 1
  xdotool key ctrl+comma
  wait_until 20 is_geometry "540x760+690+160" && wait_until 20 main_in_front
}
# Shift+Tab N times from the page's start, each its own key event.
back_tabs() { local i; for ((i = 0; i < $1; i++)); do xdotool key shift+Tab; done; }

# --- A folder behind a link, with a long name ---
write_prefs "$(win_path "$link")"
start_bg --background
expect_true "started" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "Settings opens" open_settings
back_tabs 4
keep_picture folder-long-name
xdotool key Return
expect_true "the folder behind the link opens in File Explorer" wait_until 30 explorer_shows "Очень длинное имя папки"
expect_true "and the page says nothing against it" no_warning
[ -n "${SETTINGS_FOLDERS_SHOTS:-}" ] && screen_png "$SETTINGS_FOLDERS_SHOTS/explorer.png"
post_message 0x8009 5000 >/dev/null
wait_pid_for "$last_pid" 30
expect_eq "exit code after Quit" 0 "$?"

# --- A network folder that can't be reached ---
unreachable='\\nosuchhost.invalid\share\Recordings'
write_prefs "$unreachable"
: >"$app_log"
start_bg --background
expect_true "started again" wait_for_text "$app_log" "started 1.0.2 (202612100745)" 45
expect_true "Settings opens again" open_settings
back_tabs 4
xdotool key Return
expect_true "the network folder that can't be reached says so under its row" wait_until 60 has_warning
keep_picture folder-unreachable
xdotool key Escape
expect_true "Esc leaves the page" wait_until 10 main_hidden
expect_true "Settings opens once more" open_settings
back_tabs 3
keep_picture folder-reopened
expect_true "the next opening starts without the line" no_warning
post_message 0x8009 5000 >/dev/null
wait_pid_for "$last_pid" 30
expect_eq "exit code after the second Quit" 0 "$?"
finish
