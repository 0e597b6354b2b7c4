#!/usr/bin/env bash
# Cold start of the program under Wine: the program's size, the time from process start to the
# "started" line in app.log, then CPU time used and resident memory after 10 s of idling (the Wine
# process as Linux sees it).
#   tools/bench-startup.sh [BUILD_DIR]      (default build/windows)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
exe="$build/bin/Tavrin Clipboard Manager.exe"
helper="$build/bin/post-message.exe"
prefix="$build/wine-prefix"
[ -f "$exe" ] || { echo "no program at $exe (build first)" >&2; exit 1; }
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
app_log="$scratch/cache/Logs/app.log"
"$root/tools/wine-run" --prefix="$prefix" --init
# A warm wineserver: the figure is the program's start, not Wine's.
wineserver -p 60

pid=
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { wine "$helper" 0x8009 2000 >/dev/null 2>&1; sleep 1; kill -- "-$pid" 2>/dev/null; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

t0=$(date +%s%N)
setsid wine "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
while ! grep -q "started" "$app_log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before starting" >&2; exit 1; }
  [ $(( ($(date +%s%N) - t0) / 1000000000 )) -lt 60 ] || { echo "no started line within 60 s" >&2; exit 1; }
  sleep 0.01
done
t1=$(date +%s%N)
echo "cold start (process start -> started line): $(( (t1 - t0) / 1000000 )) ms"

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
