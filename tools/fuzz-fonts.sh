#!/usr/bin/env bash
# Fuzzes what the program does with the files of the fonts folders (app/tests/fuzz/font_face_fuzz.cpp):
# opening a face, reading its characters and drawing a few as the atlas's builder draws them, each
# step within its time, with libFuzzer under AddressSanitizer and UBSan, over FreeType built from the
# same Debian source with the same modules and options as the program's (tools/deps.d/freetype.sh).
# Not part of the test suite (which runs the target over the test fonts). The seeds are the test
# fonts (app/tests/e2e/make_test_fonts.py, make_icon_font.py); what the fuzzer finds stays in
# build/fuzz/corpus, a crash or a step over its time in build/fuzz/crash-*.
#
#   tools/fuzz-fonts.sh [SECONDS]     how long to fuzz (default 60); 0 runs each seed once
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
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
  "$root/app/src/gui/theme/font_face.cpp" "$root/app/tests/fuzz/font_face_fuzz.cpp" "$out"/obj/*.o \
  -o "$out/font_face_fuzz"

/usr/bin/python3 "$root/app/tests/e2e/make_test_fonts.py" "$out/fonts"
/usr/bin/python3 "$root/app/tests/e2e/make_icon_font.py" "$out/seeds/icons.ttf"
# Not the format-4 map of 390 KB nor the costly map of 2.9 MB: inputs that large make every run slow
# (the theme tests read them).
cp "$out"/fonts/crafted/* "$out"/fonts/emoji/* "$out"/fonts/costly/* "$out/seeds/"
rm -f "$out/seeds/cmap4-huge.ttf" "$out/seeds/cmap-records.ttf"

cd "$out"
if [ "$seconds" -eq 0 ]; then
  ./font_face_fuzz -runs=0 seeds
else
  ./font_face_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 corpus seeds
fi
