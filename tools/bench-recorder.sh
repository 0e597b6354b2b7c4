#!/usr/bin/env bash
# Prints the screen recorder's figures under Wine with the test services (GDI grab, NV12, openh264
# and our muxer) on a private X server: frames a second sustained at 1920x1080 and 1280x720 at 30
# and 60 fps, the time per stage and the share of slots skipped or repeated; then the NV12
# conversion's throughput natively (tools/bench-recording.sh).
#   tools/bench-recorder.sh [WINDOWS_BUILD_DIR [SECONDS [CASE...]]]   (default build/windows, 4 s a case)
# A CASE is WIDTHxHEIGHT@FPS with "+half", "+sound" and "+nopointer" as wanted
# (320x200@60+half+sound+nopointer is like the capture test's second recording); with "+sound" a
# PulseAudio null sink plays a tone meanwhile. Prefix "taskset -c 0,1" to see a two-core machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build/windows}
seconds=${2:-4}
cases=("${@:3}")
tools/deps.sh >/dev/null
cmake --preset windows -B "$build" -DTAVRIN_TEST_BACKENDS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target recorder_bench
prefix="$root/$build/wine-prefix"

scratch=$(mktemp -d /tmp/tavrin-bench-recorder-XXXXXX)
xvfb_pid=
source app/tests/features/recording/null_sink.sh
cleanup() {
  stop_null_sink
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
  return 0
}
trap cleanup EXIT
# Always a private server of its own: nothing else may draw on the screen being recorded.
source tools/xvfb.sh
start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
# capture.log goes to the scratch folder, not the prefix's profile.
export CLIPBOARD_MANAGER_CACHE_DIR="Z:${scratch//\//\\}"

case " ${cases[*]} " in
  *+sound*) mkdir "$scratch/pulse" && start_null_sink "$scratch/pulse" ;;
esac

echo "== Recorder under Wine"
tools/wine-run --prefix="$prefix" "$build/app/recorder_bench.exe" "$seconds" "${cases[@]}"
echo
tools/bench-recording.sh
