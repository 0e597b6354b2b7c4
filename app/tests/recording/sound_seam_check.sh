#!/usr/bin/env bash
# The recorder's sound under Wine with a PulseAudio null sink playing a tone: the shipped loopback
# path says why it can't record (Wine has no loopback), the test seam hears the tone through the
# sink's monitor.
#   sound_seam_check.sh LOOPBACK_EXE SEAM_EXE WINE_RUN PREFIX
set -euo pipefail
real=$1 seam=$2 wine_run=$3 prefix=$4
command -v pulseaudio >/dev/null || { echo "pulseaudio is missing: run tools/deps.sh"; exit 1; }
dir=$(mktemp -d)
pulse_pid= tone_pid=
cleanup() {
  [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
failed=0

mkdir -m 700 "$dir/run"
export PULSE_RUNTIME_PATH=$dir/run XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/cfg PULSE_SERVER=unix:$dir/run/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$dir/pulse.log" \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=tavrin_null" &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink tavrin_null
pactl set-default-source tavrin_null.monitor
# Keep the sink awake: a suspended sink's monitor delivers nothing.
pactl suspend-sink tavrin_null 0
python3 -c "
import math, struct, sys
sys.stdout.buffer.write(b''.join(struct.pack('<hh', v, v) for v in
    (int(8000 * math.sin(2 * math.pi * 440 * i / 48000)) for i in range(48000 * 30))))" >"$dir/tone.raw"
pacat --rate=48000 --channels=2 --format=s16le -d tavrin_null "$dir/tone.raw" &
tone_pid=$!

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
