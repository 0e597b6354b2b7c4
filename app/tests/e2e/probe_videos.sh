#!/usr/bin/env bash
# --probe on videos ffmpeg made: H.264 with AAC, with MP3 (an "mp4a" entry too, which only its object
# type tells from AAC) and without sound; each report up to the centre colour, and that colour
# within 8 of the one ffmpeg was given.
set -u
source "$(dirname "$0")/lib.sh"
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: run tools/deps.sh"; exit 1; }
trap cleanup_started EXIT
make_scratch

# name, expected report up to the centre colour, then ffmpeg's inputs and codecs
probe_case() {
  local name=$1 expect=$2 file="$scratch/ffmpeg $1.mp4"
  shift 2
  ffmpeg -v error -y "$@" "$file"
  local line
  line=$(timeout 60 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --probe "$(win_path "$file")" </dev/null 2>/dev/null | tr -d '\r')
  expect_eq "--probe $name" "$(win_path "$file"): $expect" "${line%%, centre colour*}"
  # The colour given to ffmpeg (80, 70, 200), through its BT.601 conversion and back: within 8.
  local hex=${line##*centre colour #}
  hex=${hex%% *}
  local near=no
  if [[ $hex =~ ^[0-9A-F]{6}$ ]]; then
    local r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
    (( (r - 80) ** 2 <= 64 && (g - 70) ** 2 <= 64 && (b - 200) ** 2 <= 64 )) && near=yes
  fi
  expect_eq "--probe $name: centre colour #$hex" yes "$near"
}
probe_case "video and sound" "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: AAC" \
  -f lavfi -i "color=c=0x5046C8:s=320x200:r=30:d=3" -f lavfi -i "sine=frequency=440:duration=3" \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest
probe_case "video and MP3 sound" "H.264 320x200, 90 frames, 3.00 s (30.0 fps), sound: yes" \
  -f lavfi -i "color=c=0x5046C8:s=320x200:r=30:d=3" -f lavfi -i "sine=frequency=440:duration=3" \
  -c:v libx264 -pix_fmt yuv420p -c:a libmp3lame -shortest
probe_case "video only" "H.264 640x360, 60 frames, 1.00 s (60.0 fps), sound: none" \
  -f lavfi -i "color=c=0x5046C8:s=640x360:r=60:d=1" -c:v libx264 -pix_fmt yuv420p
finish
