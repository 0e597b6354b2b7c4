#!/usr/bin/env bash
# Clipboard latency under Wine: xclip copies a unique text 50 times, and each time the time from the
# copy until the engine reports the new item is taken (its event's wall-clock time). Prints the
# median, the quartiles and the range, then the watcher's CPU use over 10 s without copies.
# Figures only; nothing here passes or fails.
#
#   tools/bench-clipboard.sh [BUILD_DIR]     default build/windows; builds clip-watch there first
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/windows}
copies=${BENCH_COPIES:-50}
idle_seconds=${BENCH_IDLE_SECONDS:-10}

command -v xclip >/dev/null || { echo "bench-clipboard: xclip is not installed" >&2; exit 1; }
cmake --build "$build" --target tavrin_clip_watch >/dev/null
exe="$build/bin/clip-watch.exe"

set +e
source "$root/core/tests/pasteboard_win/clipboard_session.sh"
trap clip_session_end EXIT
clip_session_start "$exe" "$root/tools/wine-run" "$build/wine-prefix" || {
  echo "bench-clipboard: clip-watch did not start" >&2
  cat "$CLIP_ERR" >&2
  exit 1
}

now_ms() { date +%s%3N; }

latencies=()
missed=0
for i in $(seq 1 "$copies"); do
  text="bench $$ $i $RANDOM"
  from=$(clip_mark)
  started=$(now_ms)
  clip_copy_text "$text"
  if clip_wait_line "item text \"$text\"" 10 "$from" >/dev/null; then
    # The event line just before the item carries the time the engine reported the copy.
    reported=$(tail -n +"$((from + 1))" "$CLIP_OUT" | grep -B1 -xF -- "item text \"$text\"" | head -1 | cut -d' ' -f2)
    latencies+=($((reported - started)))
  else
    missed=$((missed + 1))
  fi
  sleep 0.05
done
clip_end_xclip

if [ "${#latencies[@]}" -gt 0 ]; then
  sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
  n=${#latencies[@]}
  pick() { printf '%s\n' "$sorted" | sed -n "$1p"; }
  if [ $((n % 2)) -eq 1 ]; then
    median=$(pick $(((n + 1) / 2)))
  else
    median=$(( ($(pick $((n / 2))) + $(pick $((n / 2 + 1)))) / 2 ))
  fi
  printf 'copy -> recorded over %d xclip copies: median %d ms, p25 %d ms, p75 %d ms, min %d ms, max %d ms\n' \
    "$n" "$median" "$(pick $(((n + 3) / 4)))" "$(pick $(((3 * n + 3) / 4)))" "$(pick 1)" "$(pick "$n")"
fi
[ "$missed" -eq 0 ] || echo "copies not reported within 10 s: $missed"

# Idle: the process's own CPU time (user + kernel) before and after the quiet period.
cpu_sample() {
  local from
  from=$(clip_mark)
  clip_command cpu
  clip_wait_line_matching '^cpu [0-9]+$' 10 "$from" | cut -d' ' -f2
}
sleep 1
before=$(cpu_sample)
sleep "$idle_seconds"
after=$(cpu_sample)
used=$((after - before))
printf 'watcher idle CPU over %d s without copies: %d ms (%d.%02d %% of one core)\n' "$idle_seconds" "$used" \
  $((used / (idle_seconds * 10))) $(((used * 10 / idle_seconds) % 100))

clip_command quit
clip_wait_exit 30
exit 0
