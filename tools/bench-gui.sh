#!/usr/bin/env bash
# Prints the GUI's figures under Wine: the Show History request to the list's first frame (also
# after 500 copies made while the window was hidden), a steady frame with 1,050 items, the font
# atlases at 100 % and 200 %, the frames of a scroll through 1,000 pictures and the memory and GL
# textures after it, with the list shown and hidden, and the CPU time of an idle program with its
# window hidden.
#   tools/bench-gui.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build/windows}
tools/deps.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target gui_bench tavrin_exe
prefix="$root/$build/wine-prefix"

xvfb_pid=
scratch=$(mktemp -d /tmp/tavrin-bench-gui-XXXXXX)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -- "-$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
  return 0
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  source tools/xvfb.sh
  start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
fi

echo "== GUI under Wine"
tools/wine-run --prefix="$prefix" "$build/app/gui_bench.exe"

# Idle: the program started on a test history, its window hidden; CPU ticks over 10 s.
mkdir -p "$scratch/data" "$scratch/cache"
printf '{"keep_all": true}' >"$scratch/data/settings.json"
export CLIPBOARD_MANAGER_DATA_DIR="Z:${scratch//\//\\}\\data" CLIPBOARD_MANAGER_CACHE_DIR="Z:${scratch//\//\\}\\cache"
export CLIPBOARD_MANAGER_FIXTURE=
setsid tools/wine-run --prefix="$prefix" "$build/bin/Tavrin Clipboard Manager.exe" </dev/null >/dev/null 2>&1 &
app_pid=$!
for _ in $(seq 200); do grep -q started "$scratch/cache/Logs/app.log" 2>/dev/null && break; sleep 0.2; done
sleep 2
# The Windows program is the process of the group whose command line names the exe.
pid=$(pgrep -g "$app_pid" -f 'Tavrin Clipboard Manager.exe' | head -n 1)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
t0=$(ticks "$pid")
sleep 10
t1=$(ticks "$pid")
echo "idle, window hidden: $((t1 - t0)) CPU ticks in 10 s ($(getconf CLK_TCK) a second)"
