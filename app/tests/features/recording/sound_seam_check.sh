#!/usr/bin/env bash
# The recorder's sound under Wine with a PulseAudio null sink playing a tone: the shipped loopback
# path says why it can't record (Wine has no loopback), the test seam hears the tone through the
# sink's monitor.
#   sound_seam_check.sh LOOPBACK_EXE SEAM_EXE WINE_RUN PREFIX
set -euo pipefail
real=$1 seam=$2 wine_run=$3 prefix=$4
source "$(dirname "$0")/null_sink.sh"
dir=$(mktemp -d)
cleanup() {
  stop_null_sink
  rm -rf "$dir"
}
trap cleanup EXIT
failed=0
start_null_sink "$dir"

"$wine_run" --prefix="$prefix" "$real" >"$dir/real.txt" 2>/dev/null </dev/null || true
line=$(tr -d '\r' <"$dir/real.txt")
case $line in
  "open failed: "*"(0x"*")"|"format "*) echo "ok    loopback: opens or says why ($line)" ;;
  *) echo "FAIL  loopback: $line"; failed=1 ;;
esac

"$wine_run" --prefix="$prefix" "$seam" >"$dir/seam.txt" 2>/dev/null </dev/null || true
tr -d '\r' <"$dir/seam.txt" >"$dir/seam.clean"
if grep -q "^format [1-9][0-9]* \(32 float\|16 int\) [0-9]* -> \(44100\|48000\)$" "$dir/seam.clean"; then
  echo "ok    seam: the null sink's monitor opens ($(head -n 1 "$dir/seam.clean"))"
else
  echo "FAIL  seam: $(cat "$dir/seam.clean")"; failed=1
fi
loud=$(awk '/^frames/ { print $4 }' "$dir/seam.clean")
if [ "${loud:-0}" -ge 4410 ]; then
  echo "ok    seam: the tone is heard ($(tail -n 1 "$dir/seam.clean"))"
else
  echo "FAIL  seam: the tone isn't heard ($(tail -n 1 "$dir/seam.clean"))"; failed=1
fi
exit $failed
