#!/usr/bin/env bash
# Start-up under a warm Wine, measured side by side with its floor. The floor is startup-floor.exe, a
# minimal Windows program that makes a window and writes "started"; the program is ours, timed to
# the "started" line in app.log. Both are started in turns, RUNS times each (default 15), so a
# machine shared with other builds slows both alike; the figures are the median and the minimum.
# Then the program's size, and its CPU time and resident memory over 10 s of idling.
#   tools/bench-startup.sh [BUILD_DIR] [RUNS]      (default build/windows, 15)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
runs=${2:-15}
exe="$build/bin/Tavrin Clipboard Manager.exe"
floor="$build/app/startup-floor.exe"
helper="$build/bin/post-message.exe"
prefix="$build/wine-prefix"
for f in "$exe" "$floor" "$helper"; do
  [ -f "$f" ] || { echo "no $f (build first)" >&2; exit 1; }
done
echo "program size: $(( $(stat -c %s "$exe") / 1024 )) KiB$(x86_64-w64-mingw32-objdump -h "$exe" 2>/dev/null |
  grep -q ' \.debug_' && echo ' (with debug sections)')"
export LC_ALL=C.UTF-8 WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tools/xvfb.sh"
  start_xvfb 1280x1024x24 || { echo "Xvfb did not start" >&2; exit 1; }
fi
scratch=$(mktemp -d /tmp/tavrin-bench-XXXXXX)
mkdir -p "$scratch/data"
export CLIPBOARD_MANAGER_DATA_DIR="Z:${scratch//\//\\}\\data" CLIPBOARD_MANAGER_CACHE_DIR="Z:${scratch//\//\\}\\cache"
"$root/tools/wine-run" --prefix="$prefix" --init
# A warm wineserver: the figure is the program's start, not Wine's.
wineserver -p 60 </dev/null >/dev/null 2>&1

pid=
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { wine "$helper" 0x8009 2000 >/dev/null 2>&1; sleep 1; kill -- "-$pid" 2>/dev/null; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# One start: the time from spawning `wine` to the line "started" in the log, in ms on stdout. The
# program is then asked to quit (WM_APP+9) and waited for, so that the next start finds no copy.
python3 - "$runs" "$exe" "$floor" "$helper" "$scratch" <<'EOF' || exit 1
import os, statistics, subprocess, sys, time
runs, exe, floor, helper, scratch = int(sys.argv[1]), *sys.argv[2:]
app_log = os.path.join(scratch, "cache", "Logs", "app.log")
floor_log = os.path.join(scratch, "floor.log")
floor_log_win = "Z:" + floor_log.replace("/", "\\")

def lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"started")
    except FileNotFoundError:
        return 0

def start(cmd, log, quit_it):
    before = lines(log)
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", *cmd], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    while lines(log) == before:
        if proc.poll() is not None and lines(log) == before:
            sys.exit(f"{cmd[0]} ended before starting")
        if time.monotonic() - t0 > 60:
            sys.exit(f"{cmd[0]}: no started line within 60 s")
        time.sleep(0.0005)
    elapsed = (time.monotonic() - t0) * 1000
    if quit_it:
        subprocess.run(["wine", helper, "0x8009", "10000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        sys.exit(f"{cmd[0]} did not quit")
    return elapsed

# One start of each to warm the caches, not counted.
start([floor, floor_log_win], floor_log, False)
start([exe], app_log, True)
floors, ours = [], []
for _ in range(runs):
    floors.append(start([floor, floor_log_win], floor_log, False))
    ours.append(start([exe], app_log, True))
def show(name, xs):
    print(f"{name}: median {statistics.median(xs):.0f} ms, min {min(xs):.0f} ms  ({' '.join(f'{x:.0f}' for x in xs)})")
show("floor (minimal windowed program)", floors)
show("program (process start -> started)", ours)
over = [o - f for o, f in zip(ours, floors)]
print(f"over the floor: median {statistics.median(over):.0f} ms, "
      f"min-to-min {min(ours) - min(floors):.0f} ms  ({runs} runs each, in turns)")
EOF

# Idle: one more start, left running for 10 s.
app_log="$scratch/cache/Logs/app.log"
before=$(grep -c started "$app_log" 2>/dev/null)
setsid wine "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
t0=$SECONDS
until [ "$(grep -c started "$app_log" 2>/dev/null)" -gt "$before" ]; do
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before starting" >&2; exit 1; }
  [ $((SECONDS - t0)) -lt 60 ] || { echo "no started line within 60 s" >&2; exit 1; }
  sleep 0.05
done
# The Linux process running the exe: the member of our process group whose command names it.
proc=
for p in $(pgrep -g "$pid"); do
  grep -qa "Tavrin Clipboard Manager.exe" "/proc/$p/cmdline" 2>/dev/null && proc=$p
done
[ -n "$proc" ] || { echo "process not found" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
c0=$(cpu_of "$proc")
sleep 10
c1=$(cpu_of "$proc")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$proc/status")
echo "idle CPU over 10 s: $(( (c1 - c0) * 1000 / ticks )) ms ($(awk -v c=$((c1 - c0)) -v t="$ticks" 'BEGIN {printf "%.2f", c / t / 10 * 100}') %)"
echo "working set after 10 s: $((rss / 1024)) MiB (VmRSS)"
