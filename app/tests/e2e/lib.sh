# Shared by the end-to-end scripts: ctest passes the exe, the Wine runner and the prefix.
#   script EXE WINE_RUN PREFIX
EXE=$1
WINE_RUN=$2
PREFIX=$3
failures=0

run_exe() { "$WINE_RUN" --prefix="$PREFIX" "$EXE" "$@"; }

expect_eq() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "$1"
  fi
}

# --- So that a failure explains itself ---
# The waits remember the files they read, and a wait that runs out of time says what it waited for
# (printed under the check that failed). When the script fails, the end of every file it read and
# of every log in its scratch folder is printed.
declare -A files_read=()
files_read_order=()
waited_for=

note_read() {
  [ -n "${files_read[$1]:-}" ] && return 0
  files_read[$1]=1
  files_read_order+=("$1")
}

# The end of a file, indented, with its name.
show_tail() {
  if [ -f "$1" ]; then
    echo "--- the last lines of $1:"
    tail -n "${2:-20}" "$1" | tr -d '\r' | sed 's/^/    /'
  else
    echo "--- $1 is not there"
  fi
}

explain_failure() {
  local f
  for f in "${files_read_order[@]}"; do show_tail "$f"; done
  [ -n "${scratch:-}" ] && [ -d "$scratch" ] || return 0
  while IFS= read -r -d '' f; do
    [ -n "${files_read[$f]:-}" ] || show_tail "$f"
  done < <(find "$scratch" -type f -name '*.log' -print0 2>/dev/null | sort -z)
}

# fail_now MESSAGE: a failure the script can't go on after.
fail_now() {
  echo "FAIL $1"
  [ -n "$waited_for" ] && echo "  $waited_for"
  explain_failure
  exit 1
}

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; explain_failure; exit 1; }
  exit 0
}

# ctest ends a script that runs past its time limit without a word. Shortly before that, a watcher
# prints what the script is still waiting on (its process tree) and the end of its logs.
start_watchdog() {
  # By the clock, not by counting naps: on a busy machine a second's nap takes longer. The
  # session's set-up ran before this script, so the margin is wide.
  read_uptime
  local script_pid=$$ started=$uptime_cs deadline=$((uptime_cs + (${TAVRIN_TEST_TIMEOUT:-300} - 40) * 100))
  (
    while read_uptime && [ "$uptime_cs" -lt "$deadline" ]; do
      nap 1
      kill -0 "$script_pid" 2>/dev/null || exit 0
    done
    waited=$(((uptime_cs - started) / 100))
    # (the watcher keeps no output of its own open, so a script that ends is never kept waiting)
    exec >"/proc/$script_pid/fd/1" 2>&1 || exit 0
    echo "FAIL the script still runs after $waited s; what it is waiting on:"
    pstree -a -p "$script_pid" 2>/dev/null | grep -v -e 'pstree' | sed 's/^/    /'
    explain_failure
  ) >/dev/null 2>&1 &
}

# --- Running copies of the program in the background (start-up scripts) ---
export LC_ALL=C.UTF-8  # Wine turns the environment into UTF-16 by the locale
HELPER="${EXE%/*}/post-message.exe"
e2e_dir=${BASH_SOURCE[0]%/*}
started_pids=()
xvfb_pid=
scratch=

# One X display for every process of a script, so the program and xclip share a clipboard; the
# same screen size as the test run's own display, since window placement depends on it.
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  source "$e2e_dir/../../../tools/xvfb.sh"
  start_xvfb || { echo "Xvfb did not start"; exit 125; }
}

# A scratch folder (removed on exit) holding a data folder with a non-ASCII name and a cache folder,
# both given to the program; $data, $cache and $app_log name them for the script.
make_scratch() {
  scratch=$(mktemp -d /tmp/tavrin-e2e-XXXXXX)
  data="$scratch/Données été"
  cache="$scratch/cache"
  app_log="$cache/Logs/app.log"
  mkdir -p "$data"
  export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$data")
  export CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$cache")
  start_watchdog
}

# A script's first steps: what it starts ends with it, it has a display and a scratch folder.
begin_script() {
  trap cleanup_started EXIT
  ensure_display
  make_scratch
}

# The real clipboard (not the test pasteboard) and a history that keeps every copy.
real_clipboard_keeping_all() {
  unset CLIPBOARD_MANAGER_FIXTURE
  printf '{"keep_all": true}' >"$data/settings.json"
}

# xclip_copy ARGS... <INPUT: copies with xclip (ARGS are xclip's own: -t image/png -i FILE), which
# keeps the clipboard until the next copy (the one before is ended) and writes to $scratch/xclip.log
# what it serves; copy_read: true once the program took the last copy's bytes (xclip waits for a
# further request).
xclip_pid=
xclip_copy() {
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
  : >"$scratch/xclip.log"
  xclip -selection clipboard -quiet -verbose "$@" >/dev/null 2>"$scratch/xclip.log" &
  xclip_pid=$!
}
copy_read() { wait_for_text "$scratch/xclip.log" "request number 2" 30; }

# copy_texts TEXT...: copies each text in turn with xclip, each checked to be in the history before
# the next.
copy_texts() {
  local text xclip_pid
  for text in "$@"; do
    printf '%s' "$text" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    xclip_pid=$!
    expect_true "\"$text\" recorded" wait_for_text "$data/history.json" "$text" 20
    kill "$xclip_pid" 2>/dev/null
    sleep 0.3
  done
}

# write_text_items FOLDER ID_BASE UNPINNED PINNED: history.json with UNPINNED texts "item 0".. (the
# newest first) and pinned.json with one pinned "item PINNED", as a kept history holds them; ids are
# ID_BASE (hex) plus the number.
write_text_items() {
  python3 - "$@" <<'EOF_ITEMS'
import json, sys
folder, base, unpinned, pinned = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3]), int(sys.argv[4])
def item(n, is_pinned):
    return {"id": "%016x" % (base + n), "kind": "text", "text": "item %d" % n, "bytes": 8,
            "pinned": is_pinned, "pinned_at": 5 if is_pinned else 0, "copied": 1_700_000_000_000 - n,
            "first_copied": 1_700_000_000_000 - n, "times": 1, "source": "e2e"}
with open(folder + "/history.json", "w") as f:
    json.dump({"version": 1, "items": [item(n, False) for n in range(unpinned)]}, f, indent=2)
with open(folder + "/pinned.json", "w") as f:
    json.dump({"version": 1, "items": [item(pinned, True)]}, f, indent=2)
EOF_ITEMS
}

# The edit window to paste into: edit-window.exe writes what it holds to $pasted (see pasted_is).
use_edit_window() {
  editor="$(dirname "$EXE")/edit-window.exe"
  pasted="$scratch/pasted.txt"
}

# The display's size as WxH. When xdpyinfo can't tell, what it said goes to standard error and the
# call fails.
screen_size() {
  local info size
  info=$(xdpyinfo 2>&1)
  size=$(awk '/dimensions:/ { print $2; exit }' <<<"$info")
  [ -n "$size" ] && { echo "$size"; return 0; }
  echo "xdpyinfo on DISPLAY=$DISPLAY: $(grep -m 3 -E 'unable|error' <<<"$info")" >&2
  return 1
}

# The screen, or an area of it (WxH+X+Y), as a PNG; and the #rrggbb colour of one pixel. One read of
# the root window: xwd reads window by window and fails when one closes meanwhile.
screen_png() { python3 "$e2e_dir/screen_grab.py" "$@"; }
screen_pixel() { python3 "$e2e_dir/screen_grab.py" --pixel "$1" "$2"; }

# The Windows form of a Unix path (Wine maps / to Z:).
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts the program in its own process group; the group's id is left in $last_pid.
# Scripts that type or press keys start it with --background, as at sign-in: no start notice. Wine's
# balloon takes the X keyboard focus, and shown late on a busy machine it took keys meant for a
# window that had just opened. What Wine says of each start (a crash report, say) goes to
# program-N.log in the scratch folder, shown with the other logs when the script fails.
start_bg() {
  local out=/dev/null
  [ -n "${scratch:-}" ] && [ -d "$scratch" ] && out="$scratch/program-$((${#started_pids[@]} + 1)).log"
  setsid "$WINE_RUN" --prefix="$PREFIX" "$EXE" "$@" </dev/null >"$out" 2>&1 &
  last_pid=$!
  started_pids+=("$last_pid")
}

# post-message.exe MESSAGE [TIMEOUT_MS]: prints the shell window owner's process id; false when the
# helper failed. Its errors (Wine's own included: a start Wine refused) and failures go to
# helper.log in the scratch folder, which a failing script prints.
run_helper() {
  local log=/dev/null out rc
  [ -n "${scratch:-}" ] && [ -d "$scratch" ] && log="$scratch/helper.log"
  out=$("$WINE_RUN" --prefix="$PREFIX" "$HELPER" "$@" 2>>"$log")
  rc=$?
  [ "$rc" -eq 0 ] || echo "$(date +%T) post-message.exe $*: exit code $rc" >>"$log"
  out=${out//$'\r'/}
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$rc"
}
post_message() { run_helper "$@"; }

# start_site PORT_FILE COMMAND...: starts a test web site in the background ($site_pid) and waits
# for the port it writes. Python starts slowly on busy cores (over 10 s seen): a generous limit, and
# the site's own errors when it didn't start.
site_pid=
start_site() {
  local port_file=$1
  shift
  "$@" 2>"$port_file.errors" &
  site_pid=$!
  wait_until 60 test -s "$port_file" || { cat "$port_file.errors"; fail_now "the test site did not start"; }
}

# A sleep without a process: a read that times out on a pipe nobody writes to. The scripts poll
# several times a second, and with a dozen tests side by side each sleep process costs more CPU
# than what the poll looks at.
exec {nap_fd}<> <(:)
nap() { read -r -t "$1" -u "$nap_fd" _; return 0; }

# $uptime_cs: hundredths of a second since the machine started, read without a new process. Waits
# count on this clock: bash's SECONDS follows the wall clock, and when that was set forward by a
# minute and more, waits of 20 and 60 s ended at once though the test had run for 30 s.
read_uptime() {
  local up _
  read -r up _ </proc/uptime
  uptime_cs=$((10#${up/./}))
}

# poll SECONDS COMMAND...: true once COMMAND succeeds, false when the time is up.
poll() {
  read_uptime
  local deadline=$((uptime_cs + $1 * 100))
  shift
  while read_uptime && [ "$uptime_cs" -lt "$deadline" ]; do
    "$@" && return 0
    nap 0.2
  done
  return 1
}

# wait_until SECONDS COMMAND...: the same, and a miss is remembered for the failure's message.
wait_until() {
  waited_for=
  poll "$@" && return 0
  local seconds=$1
  shift
  waited_for="waited $seconds s for: $*"
  return 1
}

# count_lines FILE TEXT: $line_count is how many lines of FILE hold TEXT (0 when there is no FILE).
# In the shell itself, as the waits below look several times a second.
count_lines() {
  local line lines=()
  line_count=0
  [ -r "$1" ] && mapfile -t lines <"$1" 2>/dev/null
  for line in "${lines[@]}"; do
    [[ $line == *"$2"* ]] && line_count=$((line_count + 1))
  done
  return 0
}
file_has() { note_read "$1"; count_lines "$1" "$2"; [ "$line_count" -gt 0 ]; }
file_count_is() { note_read "$1"; count_lines "$1" "$2"; [ "$line_count" -eq "$3" ]; }
# lines_with FILE TEXT: the same count on standard output.
lines_with() { count_lines "$1" "$2"; echo "$line_count"; }
file_count_over() { note_read "$1"; count_lines "$1" "$2"; [ "$line_count" -gt "$3" ]; }

# wait_for_text FILE TEXT SECONDS: true once FILE holds TEXT.
wait_for_text() {
  waited_for=
  poll "$3" file_has "$1" "$2" && return 0
  waited_for="waited $3 s for \"$2\" in $1"
  return 1
}

# wait_for_count FILE TEXT N SECONDS: true once N lines of FILE hold TEXT.
wait_for_count() {
  waited_for=
  poll "$4" file_count_is "$1" "$2" "$3" && return 0
  count_lines "$1" "$2"
  waited_for="waited $4 s for $3 lines with \"$2\" in $1 (there are $line_count)"
  return 1
}

# wait_for_more FILE TEXT N SECONDS: true once more than N lines of FILE hold TEXT.
wait_for_more() {
  waited_for=
  poll "$4" file_count_over "$1" "$2" "$3" && return 0
  waited_for="waited $4 s for more than $3 lines with \"$2\" in $1 (there are $(lines_with "$1" "$2"))"
  return 1
}

# Wine's foreground window (1) and the window with the keyboard focus (2), by their titles. Keys
# pressed before a window just shown is in front go to the window that was; keys pressed after it
# is in front but before its thread took the focus (on a busy machine, a while later) are lost.
foreground() { run_helper --foreground | sed -n "${1}p"; }
main_in_front() {
  [ "$(run_helper --foreground | tr '\n' '|')" = "Tavrin Clipboard Manager|Tavrin Clipboard Manager|" ]
}
# The program's main window: the one titled exactly so (the shell window carries the instance id).
main_window() { xdotool search --limit 1 --name '^Tavrin Clipboard Manager$' 2>/dev/null; }
# xwininfo of one window. Never without an id: xwininfo would then wait for a mouse click.
window_info() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null; }
# The main window is on the screen.
is_mapped() { window_info "$(main_window)" | grep -q 'Map State: IsViewable'; }
# The edit window (edit-window.exe, writing its text to $pasted) holds exactly TEXT.
pasted_is() { [ "$(cat "$pasted" 2>/dev/null)" = "$1" ]; }

# A visible window by its whole title; the capture selection overlay on screen.
window_named() { xdotool search --limit 1 --onlyvisible --name "^$1\$" 2>/dev/null; }
overlay_shown() { [ -n "$(window_named 'Select an area')" ]; }
# Wine's own tray window, where the notification-area icons show on a display without a tray.
tray_window() { window_named 'Wine System Tray'; }

# The prefix's fonts folder for the user alone, where anyone may install a font (no administrator).
user_fonts_dir() { echo "$PREFIX/drive_c/users/$(id -un)/AppData/Local/Microsoft/Windows/Fonts"; }

# snapshot_with_user_font FONT: with FONT alone in the user's fonts folder, snapshot mode writes its
# six pictures, prints "snapshot: done" last and ends with 0, and the light list's text colour
# (#1b1b1b) fills the stems of its letters. The font is taken out again.
snapshot_with_user_font() { snapshot_with_user_fonts "${1##*/}" "$1"; }

# snapshot_with_user_fonts LABEL FONT...: the same with the FONTs in the folder, the pictures in
# $scratch/shots-LABEL. The program is started through the command in the array $snapshot_through
# (say, taskset), when set, and given $snapshot_limit seconds (120 when unset).
snapshot_through=()
snapshot_limit=120
snapshot_with_user_fonts() {
  local label=$1 folder out rc shots name text font
  shift
  folder=$(user_fonts_dir)
  mkdir -p "$folder"
  cp "$@" "$folder/"
  shots="$scratch/shots-$label"
  out=$(set -o pipefail; timeout "$snapshot_limit" "${snapshot_through[@]}" "$WINE_RUN" --prefix="$PREFIX" "$EXE" \
        --snapshot "$(win_path "$shots")" </dev/null 2>"$scratch/wine-$label.log" | tr -d '\r')
  rc=$?
  expect_eq "$label: exit code" 0 "$rc"
  expect_eq "$label: the last line" "snapshot: done" "$(tail -n 1 <<<"$out")"
  for name in list-light settings-light preview-light list-dark settings-dark preview-dark; do
    expect_true "$label: $name.png written" test -s "$shots/$name.png"
  done
  if [ -s "$shots/list-light.png" ]; then
    text=$(python3 "$e2e_dir/png_pixels.py" "$shots/list-light.png" 1b1b1b | sed -n 2p)
    expect_true "$label: the list's text is drawn (${text} px of #1b1b1b)" test "${text:-0}" -gt 1500
  fi
  [ "$rc" -eq 0 ] || tail -n 20 "$scratch/wine-$label.log"
  for font in "$@"; do rm -f "$folder/${font##*/}"; done
}

# The history files hold TEXT.
history_has() { cat "$data"/*.json 2>/dev/null | grep -qF -- "$1"; }

# list_a_copy TEXT KEY: starts the program in the background keeping every copy, copies TEXT (with
# xclip) until the history files hold KEY, and shows the list with WM_APP+8 at 300,200; each step
# is checked.
list_a_copy() {
  local xclip_pid
  printf '{"keep_all": true}' >"$data/settings.json"
  start_bg --background
  expect_true "started" wait_for_text "$app_log" "started " 45
  printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  xclip_pid=$!
  expect_true "the copied text is in the history" wait_until 30 history_has "$2"
  kill "$xclip_pid" 2>/dev/null
  xdotool mousemove 300 200
  post_message 0x8008 5000 >/dev/null
  expect_true "WM_APP+8 shows the list" wait_until 20 is_mapped
}

# main_window_pixels CODE: pictures the main window as $scratch/list.png and runs the Python CODE on
# it, with w, h, c and rows as png_pixels.read_png gives them; true when CODE ends with exit code 0.
main_window_pixels() {
  screen_png "$scratch/list.png" --window "$(main_window)" >/dev/null 2>&1 || return 1
  python3 - "$e2e_dir" "$scratch/list.png" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_png
w, h, c, rows = read_png(sys.argv[2])
exec(sys.argv[3])
PY
}

# wait_pid_for PID SECONDS: the exit code of a background job, or 124 after the time is up.
wait_pid_for() {
  read_uptime
  local deadline=$((uptime_cs + $2 * 100))
  while kill -0 "$1" 2>/dev/null; do
    read_uptime
    [ "$uptime_cs" -lt "$deadline" ] || return 124
    nap 0.2
  done
  wait "$1"
}

# expect_orderly_quit NAME PID SECONDS: the copy started as PID ends within SECONDS and its quit
# went in order: exit code 0 (an end that had to be forced has another), "quit" the last line of
# app.log, and no step of the quit ran out of its time ("... still busy after ...").
expect_orderly_quit() {
  local code
  wait_pid_for "$2" "$3"
  code=$?
  note_read "$app_log"
  expect_eq "$1: exit code" 0 "$code"
  expect_eq "$1: the last app.log line" "quit" "$(tail -n 1 "$app_log" 2>/dev/null | cut -d' ' -f3-)"
  expect_eq "$1: no step of the quit ran out of time" "" "$(grep ' still busy ' "$app_log" 2>/dev/null)"
}

expect_true() {
  local name=$1
  shift
  waited_for=
  if "$@"; then
    printf 'ok   %s\n' "$name"
  else
    printf 'FAIL %s\n' "$name"
    [ -n "$waited_for" ] && printf '  %s\n' "$waited_for"
    failures=$((failures + 1))
  fi
  waited_for=
}

# Copies that run at once, one per name in `cases`, each on its own folders $scratch/NAME/data and
# $scratch/NAME/cache: case_env prints the variables that point a copy there.
case_env() {
  echo "CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$scratch/$1/data")"
  echo "CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$scratch/$1/cache")"
}

# Asks each copy of `cases` to quit.
quit_cases() {
  local c
  for c in "${cases[@]}"; do
    [ -d "$scratch/$c/data" ] || continue
    env $(case_env "$c") "$WINE_RUN" --prefix="$PREFIX" "$HELPER" 0x8009 300 >/dev/null 2>&1
  done
}

# Ends what the script started: a copy still running is asked to quit, then its group is killed.
cleanup_started() {
  local pid alive=0
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
  for pid in "${started_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
  [ "$alive" = 1 ] && post_message 0x8009 500 >/dev/null
  for pid in "${started_pids[@]}"; do
    wait_pid_for "$pid" 5 >/dev/null 2>&1 || kill -- "-$pid" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$scratch" ] && rm -rf "$scratch"
  return 0
}
