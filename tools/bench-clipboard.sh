#!/usr/bin/env bash
# Clipboard latency under Wine: xclip copies a unique text 50 times, and each time the time from the
# copy until the engine reports the new item is taken (its event's wall-clock time). Prints the
# median, the quartiles and the range, then the watcher's CPU use over 10 s without copies.
# Then copies at a steady rate (10 a second, 1,000 of them) into a history that already holds 1,000
# items kept on disk, and prints how many were recorded and the CPU time per recorded copy.
# Then the whole program (the real exe, started with --background on a data folder of its own that keeps
# every copy) on the same display: its CPU time idle over the same quiet period, and per recorded copy
# at the same rate (BENCH_PROGRAM_COPIES of them), read from /proc; beside the engine's figures they
# show what the rest of the program adds.
# Figures only; nothing here passes or fails.
#
#   tools/bench-clipboard.sh [BUILD_DIR]     default build/windows; builds clip-watch there first
#
# BENCH_COPIES, BENCH_IDLE_SECONDS: the latency part; BENCH_RATE_COPIES, BENCH_RATE (copies a second),
# BENCH_HISTORY_ITEMS (items in the history before, about 550 bytes each on disk): the rate part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/windows}
copies=${BENCH_COPIES:-50}
idle_seconds=${BENCH_IDLE_SECONDS:-10}

command -v xclip >/dev/null || { echo "bench-clipboard: xclip is not installed" >&2; exit 1; }
cmake --build "$build" --target tavrin_clip_watch tavrin_exe tavrin_post_message >/dev/null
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
clip_session_end

# Copies at a steady rate into a history that already holds many items, all kept on disk.
rate_copies=${BENCH_RATE_COPIES:-1000}
rate=${BENCH_RATE:-10}
history_items=${BENCH_HISTORY_ITEMS:-1000}
seed=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-clip-seed-XXXXXX")
# Only this shell cleans up: a background job that starts xclip runs the EXIT trap too.
trap 'clip_session_end; [ "$BASHPID" != "$$" ] || rm -rf "$seed"' EXIT
python3 - "$seed" "$history_items" <<'PY'
import json, os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
with open(os.path.join(folder, "settings.json"), "w") as f:
    json.dump({"max_items": 1000, "skip_concealed": False, "paused": False, "keep_all": True}, f, indent=2)
items = []
for i in range(count):
    text = f"seeded item {i}: " + " ".join(random.choice(["lorem", "ipsum", "dolor", "amet", "sit"]) for _ in range(64))
    items.append({"id": f"{random.getrandbits(64):016x}", "kind": "text", "text": text, "width": 0, "height": 0,
                  "bytes": len(text), "pinned": False, "pinned_at": 0, "copied": 1700000000000 - i,
                  "first_copied": 1700000000000 - i, "times": 1, "source": "Seed"})
with open(os.path.join(folder, "history.json"), "w") as f:
    json.dump({"version": 1, "items": items}, f, indent=2)
PY
clip_session_start "$exe" "$root/tools/wine-run" "$build/wine-prefix" "$seed" || {
  echo "bench-clipboard: clip-watch did not start with the seeded history" >&2
  cat "$CLIP_ERR" >&2
  exit 1
}
history_bytes=$(stat -c %s "$CLIP_WORK/data/history.json")
clip_command quiet
sleep 1
cpu_before=$(cpu_sample)
from=$(clip_mark)
# copy_at_rate WORD COUNT: COUNT copies "WORD <pid> <n>", at $rate a second; sets took (ms).
copy_at_rate() {
  local i due left started
  started=$(now_ms)
  for i in $(seq 1 "$2"); do
    clip_copy_text "$1 $$ $i"
    due=$((started + i * 1000 / rate))
    left=$((due - $(now_ms)))
    [ "$left" -le 0 ] || sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  done
  took=$(($(now_ms) - started))
}
copy_at_rate rate "$rate_copies"
sleep 3  # for the last copies to be recorded
clip_end_xclip
cpu_after=$(cpu_sample)
kept=$(tail -n +"$((from + 1))" "$CLIP_OUT" | grep -c '"reason":"copied"')
cpu=$((cpu_after - cpu_before))
printf 'copies at %d a second into a history of %d items (history.json %d KB): %d of %d recorded in %d.%d s\n' \
  "$rate" "$history_items" $((history_bytes / 1024)) "$kept" "$rate_copies" $((took / 1000)) $(((took % 1000) / 100))
if [ "$kept" -gt 0 ]; then
  printf 'CPU per recorded copy: %d.%02d ms (%d ms in all)\n' $((cpu / kept)) $(((cpu * 100 / kept) % 100)) "$cpu"
fi
clip_command quit
clip_wait_exit 60

# The whole program, in the same Wine session (display and prefix) once clip-watch has ended.
program="$build/bin/Tavrin Clipboard Manager.exe"
win_path() { printf 'Z:%s' "${1//\//\\}"; }
program_dir=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-clip-program-XXXXXX")
trap 'clip_session_end; [ "$BASHPID" != "$$" ] || rm -rf "$seed" "$program_dir"' EXIT
mkdir -p "$program_dir/data" "$program_dir/cache"
printf '{"keep_all": true, "max_items": 1000}' >"$program_dir/data/settings.json"
CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$program_dir/data") CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$program_dir/cache") \
  setsid "$root/tools/wine-run" --prefix="$CLIP_PREFIX" "$program" --background </dev/null >"$program_dir/out" 2>&1 &
program_log="$program_dir/cache/Logs/app.log"
for _ in $(seq 1 600); do
  grep -q "started " "$program_log" 2>/dev/null && break
  sleep 0.1
done
grep -q "started " "$program_log" 2>/dev/null || { echo "bench-clipboard: the program did not start" >&2; exit 1; }
# Its processes' CPU time (user + system) in milliseconds, from /proc: the Wine process of the exe.
program_cpu() {
  local total=0 pid ticks
  for pid in $(pgrep -f 'Tavrin Clipboard Manager.exe'); do
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || continue
    total=$((total + ${ticks:-0}))
  done
  echo $((total * 1000 / $(getconf CLK_TCK)))
}
sleep 3  # its first look at the clipboard and its first save
before=$(program_cpu)
sleep "$idle_seconds"
used=$(($(program_cpu) - before))
printf 'whole program idle CPU over %d s without copies: %d ms (%d.%02d %% of one core)\n' "$idle_seconds" "$used" \
  $((used / (idle_seconds * 10))) $(((used * 10 / idle_seconds) % 100))
program_copies=${BENCH_PROGRAM_COPIES:-200}
CLIP_WORK=$program_dir
before=$(program_cpu)
copy_at_rate program "$program_copies"
sleep 3
clip_end_xclip
cpu=$(($(program_cpu) - before))
"$root/tools/wine-run" --prefix="$CLIP_PREFIX" "$build/bin/post-message.exe" 0x8009 5000 >/dev/null 2>&1
for _ in $(seq 1 300); do
  grep -q "^.* quit$" "$program_log" 2>/dev/null && break
  sleep 0.1
done
kept=$(python3 -c 'import json,sys; print(sum(1 for i in json.load(open(sys.argv[1]))["items"] if i["text"].startswith("program ")))' \
  "$program_dir/data/history.json" 2>/dev/null || echo 0)
printf 'whole program, copies at %d a second: %d of %d recorded\n' "$rate" "$kept" "$program_copies"
if [ "$kept" -gt 0 ]; then
  printf 'whole program CPU per recorded copy: %d.%02d ms (%d ms in all)\n' $((cpu / kept)) $(((cpu * 100 / kept) % 100)) "$cpu"
fi
exit 0
