#!/usr/bin/env bash
# --test-capture in a console, on a folder with a non-ASCII name: every check passes and the exit
# code is 0. With --keep the files stay and are checked again here by ffprobe and ffmpeg: the
# screenshots at the dragged size; the recordings' codec, size, duration, frame count, colour, a
# picture that moves, and sound (the tone a PulseAudio null sink plays) only in the second. Without
# --keep the test's files are deleted and the folder, with a file of the user's in it, stays.
#   test_capture.sh EXE WINE_RUN PREFIX
set -u
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/../features/recording/null_sink.sh"
command -v ffprobe >/dev/null || { echo "ffprobe is missing: run tools/deps.sh"; exit 1; }
cleanup() {
  stop_null_sink
  cleanup_started
}
trap cleanup EXIT
make_scratch
ensure_display
# The second recording asks for the computer's sound: Wine's default capture endpoint is this
# null sink's monitor.
mkdir "$scratch/pulse"
start_null_sink "$scratch/pulse" || exit 1

# capture_test FOLDER OUT_FILE [--keep]: its exit code; the output to a file, never a pipe.
capture_test() {
  local folder=$1 out=$2 rc
  shift 2
  timeout 150 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --test-capture "$(win_path "$folder")" "$@" \
    </dev/null >"$out.raw" 2>/dev/null
  rc=$?
  tr -d '\r' <"$out.raw" >"$out"
  return "$rc"
}

# Every check of a --keep run, in order, as normalised below.
checks_of() {
  cat <<EOF
ok    the test window is up
-- Selection overlay (synthetic mouse)
ok    a drag selects its area
ok    the screenshot holds the test window's pixels
ok    Esc cancels the selection
-- Screenshot files
ok    PNG saved and read back (280x160)
ok    JPG saved and read back (280x160)
-- Screen recording
ok    30 fps, pointer, 3 s limit: finished (FINISHED)
ok    it is H.264 at the expected size
ok    its duration is right
ok    it has about fps × seconds frames
ok    it shows the test window in its colours
ok    it has sound exactly when asked (AAC)
ok    the elapsed time is shown while recording
ok    60 fps, half size, system sound, stopped by hand: finished (FINISHED)
ok    it is H.264 at the expected size
ok    its duration is right
ok    it has about fps × seconds frames
ok    it shows the test window in its colours
ok    it has sound exactly when asked (AAC)
Capture test: 19 passed, 0 failed
EOF
}

# The run's lines with the variable parts made fixed: the screenshot paths, the finished figures;
# the probe's information lines left out (checked on their own below).
normalised() {  # OUT_FILE
  grep -v '^      ' "$1" |
    sed -E 's#^ok    .*\\Screenshot [0-9-]+ [0-9]{6}( \([0-9]+\))?\.png saved #ok    PNG saved #;
            s#^ok    .*\\Screenshot [0-9-]+ [0-9]{6}( \([0-9]+\))?\.jpg saved #ok    JPG saved #;
            s#: finished \([0-9]+ frames, [0-9.]+ s, [0-9]+x[0-9]+, (no sound|with sound), software encoder\)$#: finished (FINISHED)#'
}

read_uptime
began=$uptime_cs
kept="$scratch/Captures d’essai été"
capture_test "$kept" "$scratch/kept.txt" --keep
rc=$?
read_uptime
kept_seconds=$(((uptime_cs - began) / 100))
cat "$scratch/kept.txt"
expect_eq "kept: exit code" 0 "$rc"
expect_eq "kept: every check passes, in order" "$(checks_of)" "$(normalised "$scratch/kept.txt")"
expect_eq "kept: the screenshots are named in the folder" 2 \
  "$(grep -cF "ok    $(win_path "$kept")\\Screenshot " "$scratch/kept.txt")"
expect_true "kept: the first finished line says no sound at 320x200" \
  grep -qE "^ok    30 fps, pointer, 3 s limit: finished \([0-9]+ frames, [0-9.]+ s, 320x200, no sound, software encoder\)$" \
  "$scratch/kept.txt"
expect_true "kept: the second finished line says with sound at 160x100" \
  grep -qE "^ok    60 fps, half size, system sound, stopped by hand: finished \([0-9]+ frames, [0-9.]+ s, 160x100, with sound, software encoder\)$" \
  "$scratch/kept.txt"
expect_true "kept: the probe's line for each recording, with its size in bytes" \
  test "$(grep -cE '^      .*\\Capture test (30|60) fps\.mp4: H\.264 .* \([1-9][0-9]* bytes\)$' "$scratch/kept.txt")" = 2

# The kept files, read by the host's own tools.
shopt -s nullglob
pngs=("$kept"/Screenshot*.png)
jpgs=("$kept"/Screenshot*.jpg)
shopt -u nullglob
expect_eq "kept: one PNG and one JPEG" "1 1" "${#pngs[@]} ${#jpgs[@]}"
for pic in "${pngs[@]}" "${jpgs[@]}"; do
  expect_eq "kept: $(basename "$pic") is 280x160" "280,160" \
    "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$pic")"
done

# video FILE WIDTH HEIGHT SECONDS FPS SOUND: the recording as the host's ffprobe and ffmpeg see it.
video() {
  local file=$1 w=$2 h=$3 secs=$4 fps=$5 sound=$6 name
  name=$(basename "$file")
  [ -f "$file" ] || { expect_true "$name is there" false; return; }
  expect_eq "$name: H.264 at ${w}x$h" "h264,$w,$h" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$file")"
  local duration frames
  duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$file")
  expect_true "$name: duration $duration within 0.4 s of $secs s" \
    awk -v d="$duration" -v s="$secs" 'BEGIN { x = d - s; exit !(x < 0.4 && x > -0.4) }'
  frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$file")
  expect_true "$name: $frames frames, strictly between 0.8 and 1.1 × $fps × $secs" \
    awk -v n="$frames" -v e="$((fps * secs))" 'BEGIN { exit !(n * 10 > 8 * e && n * 10 < 11 * e) }'
  expect_eq "$name: every frame decodes" "" "$(ffmpeg -v error -i "$file" -f null - 2>&1 | head -n 3)"
  expect_eq "$name: sound stream '$sound'" "$sound" \
    "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$file")"
  if [ -n "$sound" ]; then
    # The null sink plays a tone at about −12 dBFS: heard, not silence.
    local loudest
    loudest=$(ffmpeg -v info -i "$file" -map 0:a -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(.*\) dB/\1/p')
    expect_true "$name: the tone is in it (loudest ${loudest:-none} dB)" \
      awk -v v="${loudest:-x}" 'BEGIN { exit !(v != "x" && v + 0 > -30) }'
  fi
  local rgb
  rgb=$(ffmpeg -v error -i "$file" -frames:v 1 -vf "crop=2:2:iw/2:ih/2" -f rawvideo -pix_fmt rgb24 - |
        od -An -tu1 -N3 | awk '{ print $1, $2, $3 }')
  expect_true "$name: the first frame's centre $rgb is the window's colour within 8" \
    awk -v c="$rgb" 'BEGIN { n = split(c, p, " "); exit !(n == 3 && (p[1] - 80) ^ 2 <= 64 && (p[2] - 70) ^ 2 <= 64 && (p[3] - 200) ^ 2 <= 64) }'
  # The window's bar moves a pixel every 16 ms: the pictures change over time.
  local distinct
  distinct=$(ffmpeg -v error -i "$file" -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }' | sort -u | wc -l)
  expect_true "$name: $distinct different pictures among $frames frames" test "$distinct" -ge $((frames / 4))
}
video "$kept/Capture test 30 fps.mp4" 320 200 3 30 ""
video "$kept/Capture test 60 fps.mp4" 160 100 2 60 aac

# Without --keep: the test's files go, the folder and what else is in it stay, a file of the user's
# by the name of a recording included.
read_uptime
began=$uptime_cs
deleted="$scratch/Löschen"
mkdir -p "$deleted"
echo mine >"$deleted/notes.txt"
echo also mine >"$deleted/Capture test 30 fps.mp4"
capture_test "$deleted" "$scratch/deleted.txt"
rc=$?
read_uptime
deleted_seconds=$(((uptime_cs - began) / 100))
expect_eq "deleted: exit code" 0 "$rc"
expect_eq "deleted: no failed check" "" "$(grep '^FAIL' "$scratch/deleted.txt")"
expect_eq "deleted: the deletion is checked after the recordings" \
  "ok    the test files are deleted|Capture test: 20 passed, 0 failed" "$(tail -n 2 "$scratch/deleted.txt" | paste -sd '|')"
expect_true "deleted: the first recording took the next free name" \
  grep -qF "\\Capture test 30 fps (2).mp4: H.264 320x200" "$scratch/deleted.txt"
expect_eq "deleted: only the user's files are left in the folder" "Capture test 30 fps.mp4|notes.txt" \
  "$(ls -A "$deleted" | paste -sd '|')"
expect_eq "deleted: the user's files are untouched" "mine|also mine" \
  "$(cat "$deleted/notes.txt")|$(cat "$deleted/Capture test 30 fps.mp4")"
echo "run times: with --keep ${kept_seconds} s, without ${deleted_seconds} s"
finish
