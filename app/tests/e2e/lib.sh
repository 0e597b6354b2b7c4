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

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  exit 0
}

# print_logs FILE...: after a failed check, what the program wrote, for the lines waited for.
print_logs() {
  [ "$failures" -eq 0 ] && return 0
  local f
  for f in "$@"; do printf -- '--- %s\n' "$f"; cat "$f" 2>/dev/null || echo '(missing)'; done
}

# --- Running copies of the program in the background (start-up scripts) ---
export LC_ALL=C.UTF-8  # Wine turns the environment into UTF-16 by the locale
HELPER="$(dirname "$EXE")/post-message.exe"
started_pids=()
xvfb_pid=
scratch=

# One X display for every process of a script, so the program and xclip share a clipboard; the
# same screen size as the test run's own display, since window placement depends on it.
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  source "$(dirname "${BASH_SOURCE[0]}")/../../../tools/xvfb.sh"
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
}

# The Windows form of a Unix path (Wine maps / to Z:).
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts the program in its own process group; the group's id is left in $last_pid.
start_bg() {
  setsid "$WINE_RUN" --prefix="$PREFIX" "$EXE" "$@" </dev/null >/dev/null 2>&1 &
  last_pid=$!
  started_pids+=("$last_pid")
}

# post-message.exe MESSAGE [TIMEOUT_MS]: prints the shell window owner's process id.
post_message() { "$WINE_RUN" --prefix="$PREFIX" "$HELPER" "$@" 2>/dev/null | tr -d '\r'; }

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false when the time is up.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

file_has() { grep -qF -- "$2" "$1" 2>/dev/null; }
file_count_is() { [ "$(grep -cF -- "$2" "$1" 2>/dev/null)" = "$3" ]; }

# wait_for_text FILE TEXT SECONDS: true once FILE holds TEXT.
wait_for_text() { wait_until "$3" file_has "$1" "$2"; }

# wait_for_count FILE TEXT N SECONDS: true once N lines of FILE hold TEXT.
wait_for_count() { wait_until "$4" file_count_is "$1" "$2" "$3"; }

# The program's main window: the one titled exactly so (the shell window carries the instance id).
main_window() { xdotool search --name '^Tavrin Clipboard Manager$' 2>/dev/null | head -n 1; }

# A visible window by its whole title; the capture selection overlay on screen.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
overlay_shown() { [ -n "$(window_named 'Select an area')" ]; }

# wait_pid_for PID SECONDS: the exit code of a background job, or 124 after the time is up.
wait_pid_for() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt "$deadline" ] || return 124
    sleep 0.2
  done
  wait "$1"
}

expect_true() {
  local name=$1
  shift
  if "$@"; then printf 'ok   %s\n' "$name"; else printf 'FAIL %s\n' "$name"; failures=$((failures + 1)); fi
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
  for pid in "${started_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
  [ "$alive" = 1 ] && post_message 0x8009 500 >/dev/null
  for pid in "${started_pids[@]}"; do
    wait_pid_for "$pid" 5 >/dev/null 2>&1 || kill -- "-$pid" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$scratch" ] && rm -rf "$scratch"
  return 0
}
