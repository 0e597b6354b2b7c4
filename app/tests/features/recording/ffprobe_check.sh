#!/usr/bin/env bash
# The test writer's files read back by ffprobe and ffmpeg on the host: H.264 at the right size
# (also halved), every frame there, the duration, AAC exactly when asked, the centre colour. Then
# the program's --probe on files ffmpeg made.
#   ffprobe_check.sh SAMPLE_EXE WINE_RUN PREFIX PROGRAM_EXE
set -euo pipefail
exe=$1 wine_run=$2 prefix=$3 program=$4
command -v ffprobe >/dev/null || { echo "ffprobe is missing: run tools/deps.sh"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

check() {  # name got want
  if [ "$2" = "$3" ]; then echo "ok    $1"; else echo "FAIL  $1: $2 vs $3"; failed=1; fi
}

# name width height fps frames half rate  → expected width height
run_case() {
  local name=$1 w=$2 h=$3 fps=$4 frames=$5 half=$6 rate=$7 ew=$8 eh=$9 file="$dir/$1.mp4"
  if ! "$wine_run" --prefix="$prefix" "$exe" "Z:$file" "$w" "$h" "$fps" "$frames" "$half" "$rate" \
      >"$dir/$name.log" 2>&1 </dev/null; then
    echo "FAIL  $name: the writer failed"; cat "$dir/$name.log"; failed=1; return
  fi
  local v
  v=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=codec_name,width,height,nb_read_packets,pix_fmt -of csv=p=0 "$file")
  check "$name: video stream" "$v" "h264,$ew,$eh,yuv420p,$frames"
  # Every frame decodes (a later key frame must find its parameter sets).
  local errors
  errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 | head -n 3)
  check "$name: every frame decodes" "$errors" ""
  local duration want
  duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$file")
  want=$(awk -v f="$frames" -v r="$fps" 'BEGIN { printf "%.2f", f / r }')
  check "$name: video duration" "$(printf '%.2f' "$duration")" "$want"
  local a
  a=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file")
  if [ "$rate" = 0 ]; then
    check "$name: no sound stream" "$a" ""
  else
    check "$name: sound stream" "$a" "aac,$rate,2"
    local ad
    ad=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$file")
    # AAC frames of 1,024 samples: at most one frame beyond the video.
    check "$name: sound lasts as long as the video" \
      "$(awk -v a="$ad" -v v="$duration" -v r="$rate" 'BEGIN { print (a >= v && a <= v + 1024 / r + 0.001) ? "yes" : a }')" yes
  fi
  # Centre of the first frame, decoded by ffmpeg: the window colour within 8.
  local rgb
  rgb=$(ffmpeg -v error -i "$file" -frames:v 1 -vf "crop=2:2:iw/2:ih/2" -f rawvideo -pix_fmt rgb24 - |
        od -An -tu1 -N3 | awk '{ print $1, $2, $3 }')
  check "$name: centre colour near 80 70 200 ($rgb)" \
    "$(awk -v c="$rgb" 'BEGIN { split(c, p, " "); d1 = p[1] - 80; d2 = p[2] - 70; d3 = p[3] - 200
         print (d1 * d1 <= 64 && d2 * d2 <= 64 && d3 * d3 <= 64) ? "yes" : "no" }')" yes
}

run_case "30 fps" 320 200 30 90 0 0 320 200
run_case "60 fps half size with sound" 320 200 60 120 1 48000 160 100
run_case "720 lines with 44.1 kHz sound" 1280 720 30 15 0 44100 1280 720
# name, ffmpeg inputs and codecs, expected text of the report up to the centre colour
probe_case() {
  local name=$1 expect=$2 file="$dir/ffmpeg $1.mp4"
  shift 2
  ffmpeg -v error -y "$@" "$file"
  "$wine_run" --prefix="$prefix" "$program" --probe "Z:$file" >"$dir/probe.txt" 2>/dev/null </dev/null || true
  local line
  line=$(tr -d '\r' <"$dir/probe.txt")
  check "--probe $name" "${line%%, centre colour*}" "Z:$file: $expect"
  # The colour made by ffmpeg (80, 70, 200), through its BT.601 conversion and back: within 8.
  local hex=${line##*centre colour #}
  hex=${hex%% *}
  local near=no
  if [[ $hex =~ ^[0-9A-F]{6}$ ]]; then
    local r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
    (( (r - 80) ** 2 <= 64 && (g - 70) ** 2 <= 64 && (b - 200) ** 2 <= 64 )) && near=yes
  fi
  check "--probe $name: centre colour #$hex" "$near" yes
}
probe_case "video and sound" "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: AAC" \
  -f lavfi -i "color=c=0x5046C8:s=320x200:r=30:d=3" -f lavfi -i "sine=frequency=440:duration=3" \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest
# MP3 in MP4 is an "mp4a" entry too: only its object type (0x6B) says it isn't AAC.
probe_case "video and MP3 sound" "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: yes" \
  -f lavfi -i "color=c=0x5046C8:s=320x200:r=30:d=3" -f lavfi -i "sine=frequency=440:duration=3" \
  -c:v libx264 -pix_fmt yuv420p -c:a libmp3lame -shortest
probe_case "video only" "H.264 640x360, 60 frames, 1.00 s (60.0 fps), sound: none" \
  -f lavfi -i "color=c=0x5046C8:s=640x360:r=60:d=1" -c:v libx264 -pix_fmt yuv420p
"$wine_run" --prefix="$prefix" "$program" --probe "Z:$dir/missing.mp4" >"$dir/probe.txt" 2>/dev/null </dev/null &&
  { echo "FAIL  --probe of a missing file exits with 0"; failed=1; }
line=$(tr -d '\r' <"$dir/probe.txt")
case $line in
  "Z:$dir/missing.mp4: the file can't be opened: "*"(0x"*")") echo "ok    --probe of a missing file names the step" ;;
  *) echo "FAIL  --probe of a missing file names the step: $line"; failed=1 ;;
esac
exit $failed
