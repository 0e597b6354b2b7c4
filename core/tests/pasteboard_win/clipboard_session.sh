# Shared by the clipboard end-to-end script and tools/bench-clipboard.sh: runs clip-watch under Wine
# on one X display together with xclip, and reads what it prints.
#
# Wine takes X11 copies only from the display its desktop process runs on, so the session uses a
# prefix of its own ("<prefix>-clipboard") whose Wine processes all start here, on one display:
# the caller's DISPLAY, or a private Xvfb when none is set. In a test's own Wine session
# (tools/wine-session) the prefix and the display already belong together: it uses the prefix.

CLIP_XVFB_PID=
CLIP_WATCH_PID=
CLIP_XCLIP_PID=
CLIP_CMD_FD=
CLIP_WORK=
CLIP_OUT=
CLIP_ERR=
CLIP_PREFIX=
CLIP_EXIT_CODE=

# clip_session_start EXE WINE_RUN PREFIX [SEED]: starts clip-watch on a fresh data folder (a copy of
# the folder SEED when given) and waits for "ready".
clip_session_start() {
  local exe=$1 wine_run=$2 prefix=$3 seed=${4:-} fd num
  if [ -z "${DISPLAY:-}" ]; then
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    CLIP_XVFB_PID=$!
    read -r -t 20 -u "$fd" num || { exec {fd}<&-; echo "Xvfb did not start" >&2; return 1; }
    exec {fd}<&-
    export DISPLAY=":$num"
  fi
  mkdir -p "$(dirname "$prefix")"
  CLIP_PREFIX="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
  [ "${TAVRIN_WINE_SESSION:-}" = "$CLIP_PREFIX" ] || CLIP_PREFIX+=-clipboard
  CLIP_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-clip-XXXXXX")
  CLIP_OUT="$CLIP_WORK/out"
  CLIP_ERR="$CLIP_WORK/err"
  : >"$CLIP_OUT"
  : >"$CLIP_ERR"
  mkdir -p "$CLIP_WORK/data"
  [ -z "$seed" ] || cp -r "$seed"/. "$CLIP_WORK/data"/
  mkfifo "$CLIP_WORK/in"

  "$wine_run" --prefix="$CLIP_PREFIX" --init || return 1
  local data_win
  data_win=$(WINEPREFIX="$CLIP_PREFIX" WINEDEBUG=-all winepath -w "$CLIP_WORK/data" 2>/dev/null)
  [ -n "$data_win" ] || { echo "winepath failed" >&2; return 1; }
  "$wine_run" --prefix="$CLIP_PREFIX" "$exe" "$data_win" <"$CLIP_WORK/in" >"$CLIP_OUT" 2>"$CLIP_ERR" &
  CLIP_WATCH_PID=$!
  # Held open for writing so that the program sees its input end only when the session ends.
  exec {CLIP_CMD_FD}>"$CLIP_WORK/in"
  # What a failed check of the end-to-end script then shows (lib.sh).
  if declare -F note_read >/dev/null; then
    note_read "$CLIP_OUT"
    note_read "$CLIP_ERR"
  fi
  [ -n "$(clip_wait_line ready 120)" ]
}

# The number of lines printed so far; pass it to the waits to look only at later lines.
clip_mark() { wc -l <"$CLIP_OUT"; }

# clip_wait_line TEXT SECONDS [FROM]: prints TEXT once a line equal to it has appeared after line FROM.
clip_wait_line() {
  local text=$1 seconds=$2 from=${3:-0} end=$((SECONDS + $2))
  while :; do
    if tail -n +"$((from + 1))" "$CLIP_OUT" | grep -qxF -- "$text"; then
      printf '%s\n' "$text"
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.02
  done
}

# clip_wait_line_matching REGEX SECONDS [FROM]: prints the first later line matching REGEX.
clip_wait_line_matching() {
  local regex=$1 end=$((SECONDS + $2)) from=${3:-0} line
  while :; do
    line=$(tail -n +"$((from + 1))" "$CLIP_OUT" | grep -m1 -E -- "$regex")
    if [ -n "$line" ]; then
      printf '%s\n' "$line"
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.02
  done
}

# clip_wait_count REGEX N SECONDS: waits until N lines match; prints how many did.
clip_wait_count() {
  local regex=$1 wanted=$2 end=$((SECONDS + $3)) count
  while :; do
    count=$(grep -cE -- "$regex" "$CLIP_OUT")
    if [ "$count" -ge "$wanted" ] || [ "$SECONDS" -ge "$end" ]; then
      echo "$count"
      return 0
    fi
    sleep 0.02
  done
}

clip_command() { printf '%s\n' "$1" >&"$CLIP_CMD_FD"; }

# Ends the previous xclip: it serves its selection in the foreground until it loses it or is ended.
clip_end_xclip() {
  if [ -n "$CLIP_XCLIP_PID" ]; then
    kill "$CLIP_XCLIP_PID" 2>/dev/null
    wait "$CLIP_XCLIP_PID" 2>/dev/null
    CLIP_XCLIP_PID=
  fi
}

# clip_copy_text TEXT: an X11 program owns the clipboard with TEXT (UTF-8).
clip_copy_text() {
  clip_end_xclip
  printf '%s' "$1" >"$CLIP_WORK/copy"
  xclip -quiet -selection clipboard -i "$CLIP_WORK/copy" >/dev/null 2>&1 &
  CLIP_XCLIP_PID=$!
}

# clip_copy_file TARGET FILE: the same with a file's bytes offered as the X11 target TARGET.
clip_copy_file() {
  clip_end_xclip
  xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
  CLIP_XCLIP_PID=$!
}

# clip_wait_exit SECONDS: waits for clip-watch to end and sets CLIP_EXIT_CODE ("timeout" when it
# is still running). Not in a subshell: only this shell can collect the exit code.
clip_wait_exit() {
  local end=$((SECONDS + $1))
  CLIP_EXIT_CODE=timeout
  while kill -0 "$CLIP_WATCH_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
  wait "$CLIP_WATCH_PID"
  CLIP_EXIT_CODE=$?
  CLIP_WATCH_PID=
}

clip_session_end() {
  # Only the script itself ends its session: the background job that starts xclip, ended by the next
  # copy before it became xclip, runs the script's EXIT trap too.
  [ "$BASHPID" = "$$" ] || return 0
  clip_end_xclip
  if [ -n "$CLIP_CMD_FD" ]; then
    exec {CLIP_CMD_FD}>&-
    CLIP_CMD_FD=
  fi
  if [ -n "$CLIP_WATCH_PID" ]; then
    clip_wait_exit 20 || kill "$CLIP_WATCH_PID" 2>/dev/null
  fi
  if [ -n "$CLIP_XVFB_PID" ]; then
    # This session's Wine desktop lives on the private display: end it before the display goes.
    WINEPREFIX="$CLIP_PREFIX" wineserver -k >/dev/null 2>&1
    kill "$CLIP_XVFB_PID" 2>/dev/null
    wait "$CLIP_XVFB_PID" 2>/dev/null
    CLIP_XVFB_PID=
    unset DISPLAY  # this session's display: a later session makes its own
  fi
  [ -n "$CLIP_WORK" ] && rm -rf "$CLIP_WORK"
  return 0
}
