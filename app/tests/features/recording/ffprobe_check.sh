#!/usr/bin/env bash
# The test writer's files read back by ffprobe and ffmpeg on the host: H.264 at the right size
# (also halved), every frame there, the duration, AAC exactly when asked, the centre colour.
#   ffprobe_check.sh SAMPLE_EXE WINE_RUN PREFIX
set -euo pipefail
exe=$1 wine_run=$2 prefix=$3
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
exit $failed
