# Sourced: a private PulseAudio server whose default sink is a null sink playing a 440 Hz tone, and
# whose default source is that sink's monitor, so Wine's default capture endpoint hears the tone.
#   start_null_sink DIR   (DIR: an empty folder of the caller's, removed by the caller)
#   stop_null_sink
null_sink_pulse_pid= null_sink_tone_pid=

start_null_sink() {
  local dir=$1
  command -v pulseaudio >/dev/null || { echo "pulseaudio is missing: run tools/deps.sh"; return 1; }
  mkdir -m 700 "$dir/run"
  export PULSE_RUNTIME_PATH=$dir/run XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/cfg PULSE_SERVER=unix:$dir/run/native
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$dir/pulse.log" \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=tavrin_null" &
  null_sink_pulse_pid=$!
  local _
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink tavrin_null
  pactl set-default-source tavrin_null.monitor
  # Keep the sink awake: a suspended sink's monitor delivers nothing.
  pactl suspend-sink tavrin_null 0
  python3 -c "
import math, struct, sys
sys.stdout.buffer.write(b''.join(struct.pack('<hh', v, v) for v in
    (int(8000 * math.sin(2 * math.pi * 440 * i / 48000)) for i in range(48000 * 30))))" >"$dir/tone.raw"
  # Played again and again while the sink lives: on a busy machine a recording with sound may start
  # long after the first 30 s are over.
  while pacat --rate=48000 --channels=2 --format=s16le -d tavrin_null "$dir/tone.raw"; do :; done &
  null_sink_tone_pid=$!
}

stop_null_sink() {
  [ -n "$null_sink_tone_pid" ] && { pkill -P "$null_sink_tone_pid" 2>/dev/null; kill "$null_sink_tone_pid" 2>/dev/null; }
  [ -n "$null_sink_pulse_pid" ] && kill "$null_sink_pulse_pid" 2>/dev/null && wait "$null_sink_pulse_pid" 2>/dev/null
  null_sink_tone_pid= null_sink_pulse_pid=
  return 0
}
