#!/usr/bin/env bash
# Fuzzes what the program does with the files of the fonts folders (app/tests/fuzz/font_face_fuzz.cpp):
# opening a face and reading its characters near their deadline, checking a few glyphs on a thread of
# their own and drawing those let through as the atlas's builder draws them, within their time, with
# libFuzzer under AddressSanitizer and UBSan, over FreeType built from the same Debian source with the
# same modules and options as the program's (tools/deps.d/freetype.sh). Not part of the test suite
# (which runs the target over the test fonts). The seeds are the test fonts (app/tests/e2e/
# make_test_fonts.py, make_icon_font.py) but for those that cost seconds; what the fuzzer finds stays
# in build/fuzz/corpus. It runs JOBS fuzzing processes (libFuzzer's -fork) and goes on past a crash, a
# failed check, a timeout or running out of memory, each kept as build/fuzz/crash-*, timeout-* or oom-*.
#
#   tools/fuzz-fonts.sh [SECONDS] [JOBS]   how long to fuzz (default 60) and in how many processes
#                                          (default 2); 0 seconds runs each seed once
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${2:-2}
deps_dir=${TAVRIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-deps}
"$root/tools/deps.sh"
freetype=$(sed -n 's/^set(TAVRIN_FREETYPE_DIR "\(.*\)")$/\1/p' "$deps_dir/deps.cmake")
[ -d "$freetype/src" ] || { echo "FreeType's sources are missing from $deps_dir: run tools/deps.sh" >&2; exit 1; }
packages=() builders=()
# shellcheck source=deps.d/freetype.sh
source "$root/tools/deps.d/freetype.sh"  # the list of FreeType's files

out="$root/build/fuzz"
mkdir -p "$out/obj" "$out/corpus" "$out/seeds"
sanitize=(-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined)
stamp="$out/obj/.freetype"
if [ "$(cat "$stamp" 2>/dev/null)" != "$freetype no-pointer-overflow,nonnull-attribute" ]; then
  rm -f "$out"/obj/*.o
  n=0 pids=()
  for f in "${freetype_sources[@]}"; do
    n=$((n + 1))
    # FreeType computes pointers such as `null + 0` (a palette of no colours) that it never reads
    # through, and clears a bitmap of no bytes at null (a first colour layer with nothing to draw):
    # UBSan's pointer-overflow and nonnull-attribute checks are left out of its files, ASan still sees
    # every read and write.
    clang "${sanitize[@]}" -fno-sanitize=pointer-overflow,nonnull-attribute -fsanitize=fuzzer-no-link -DFT2_BUILD_LIBRARY -I"$freetype/include" \
      -c "$freetype/src/$f" -o "$out/obj/$n-$(basename "${f%.c}").o" &
    pids+=($!)
    # Four at a time: the machine is shared.
    if [ ${#pids[@]} -eq 4 ]; then wait "${pids[@]}"; pids=(); fi
  done
  [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}"
  echo "$freetype no-pointer-overflow,nonnull-attribute" >"$stamp"
fi
clang++ -std=c++20 "${sanitize[@]}" -fsanitize=fuzzer -I"$freetype/include" -I"$root/app/src" -I"$root/core/src" -I"$root/core/fuzz" \
  "$root/app/src/gui/theme/font_face.cpp" "$root/app/src/gui/theme/glyph_checks.cpp" \
  "$root/app/src/platform/sys/thread_time_posix.cpp" "$root/core/src/base/thread_name_posix.cpp" \
  "$root/app/tests/fuzz/font_face_fuzz.cpp" "$out"/obj/*.o -pthread -o "$out/font_face_fuzz"

/usr/bin/python3 "$root/app/tests/e2e/make_test_fonts.py" "$out/fonts"
# Not the format-4 map of 390 KB nor the costly map of 2.9 MB: inputs that large make every run slow;
# nor the glyphs that cost a second (seconds more under the sanitizers): cff-subrs-seed.otf has their
# shape. The theme tests read them.
rm -f "$out"/seeds/*
cp "$out"/fonts/crafted/* "$out"/fonts/emoji/* "$out"/fonts/costly/* "$out/seeds/"
/usr/bin/python3 "$root/app/tests/e2e/make_icon_font.py" "$out/seeds/icons.ttf"
rm -f "$out/seeds/cmap4-huge.ttf" "$out/seeds/cmap-records.ttf" "$out/seeds/cff-subrs.otf" "$out/seeds/colr-cff-layers.otf"

cd "$out"
if [ "$seconds" -eq 0 ]; then
  ./font_face_fuzz -runs=0 seeds
else
  # A step's own checks end a run long before the timeout, which is for what they can't see.
  ./font_face_fuzz -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" \
    -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 corpus seeds
fi
