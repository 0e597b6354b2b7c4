#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test: the portable libraries natively
# under AddressSanitizer and UBSan, the Windows build under Wine. Ends with "N passed, N failed".
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

tools/deps.sh || { echo "0 passed, 1 failed"; exit 1; }

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# The Windows tests' template prefix (cmake/wine_tests.cmake) is made while the builds run: made by
# the first tests instead, it held every one of them back for about 16 s.
tools/wine-session "$root/build/windows/wine-template" </dev/null >/dev/null 2>&1 &
template_job=$!

# Adds one preset's results to the summary: gtest cases from the XML reports, one count per other test.
tally() {
  local build=$1 log=$2
  local name status xml
  while read -r name status; do
    xml="$build/test-results/$name.xml"
    if [ -f "$xml" ]; then
      head -c 2000 "$xml" | awk -v st="$status" 'match($0, /<testsuites [^>]*>/) {
          t = substr($0, RSTART, RLENGTH)
          n = f = e = d = 0
          if (match(t, / tests="[0-9]+"/)) n = substr(t, RSTART + 8, RLENGTH - 9)
          if (match(t, / failures="[0-9]+"/)) f = substr(t, RSTART + 11, RLENGTH - 12)
          if (match(t, / errors="[0-9]+"/)) e = substr(t, RSTART + 9, RLENGTH - 10)
          if (match(t, / disabled="[0-9]+"/)) d = substr(t, RSTART + 11, RLENGTH - 12)
          bad = f + e
          if (st != "Passed" && bad == 0) bad = 1
          print n - f - e - d, bad; exit }' >>"$summary"
    elif [ "$status" = "Passed" ]; then
      echo "1 0" >>"$summary"
    else
      echo "0 1" >>"$summary"
    fi
  done < <(awk '/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
              for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) { name = $(i + 1); break }
              print name, ($0 ~ / Passed +[0-9.]+ sec$/ ? "Passed" : "Failed") }' "$log")
}

# Configures and builds one preset, its output in build/PRESET/build.log (shown when it fails).
build_preset() {
  local preset=$1 build="$root/build/$1"
  shift
  mkdir -p "$build"
  local started=$SECONDS
  if cmake --preset "$preset" "$@" >"$build/build.log" 2>&1 && cmake --build "$build" -j "$jobs" >>"$build/build.log" 2>&1; then
    echo "build of the $preset preset: $((SECONDS - started)) s"
    return 0
  fi
  tail -n 60 "$build/build.log"
  echo "build of the $preset preset failed (the whole output: $build/build.log)"
  return 1
}

test_preset() {
  local preset=$1 build="$root/build/$1" test_jobs=$2
  local log="$build/ctest.log"
  rm -rf "$build/test-results"
  mkdir -p "$build/test-results"
  ctest --test-dir "$build" -j "$test_jobs" --output-on-failure 2>&1 | tee "$log"
  tally "$build" "$log"
}

# The two builds side by side: each alone leaves cores idle (its configure, its links, its last
# long compiles), and together they keep them busy. The host tests follow the host build, which
# ends first, while the Windows build goes on. The Windows tests also build the copy of the program
# with the recorder's test services.
host_part() {
  if build_preset host; then
    test_preset host "$jobs"
  else
    echo "0 1" >>"$summary"
  fi
}
host_part &
host_job=$!
windows_built=0
build_preset windows -DTAVRIN_TEST_BACKENDS=ON && windows_built=1
wait "$host_job"

# Each Windows test runs in a Wine session of its own (tools/wine-session: its own X display and
# prefix), so they run side by side like the host tests. They spend much of their time waiting on
# Wine, the display and the program's own timers, so twice as many as there are cores keep the cores
# busy (on two cores: 239 s three at a time, 188 s four at a time; on eight, the longest test sets
# the pace: 75 s at twelve and at sixteen).
wait "$template_job"
if [ "$windows_built" -eq 1 ]; then
  test_preset windows "$((jobs * 2))"
else
  echo "0 1" >>"$summary"
fi
# A test that was stopped may have left its session's wineserver behind.
for session in "$root"/build/windows/wine-sessions/*/; do
  [ -d "$session" ] || continue
  WINEPREFIX=$session wineserver -k 2>/dev/null
  rm -rf "$session"
done

read -r passed failed < <(awk '{p += $1; f += $2} END {print p + 0, f + 0}' "$summary")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
