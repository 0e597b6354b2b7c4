#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test: the portable libraries natively
# under AddressSanitizer and UBSan, the Windows build under Wine. Ends with "N passed, N failed".
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

tools/deps.sh || { echo "0 passed, 1 failed"; exit 1; }

summary=$(mktemp)
host_run=
# The host build and tests in the background (below) are a process group of their own, ended with
# the run.
trap '[ -n "$host_run" ] && kill -- "-$host_run" 2>/dev/null; rm -f "$summary"' EXIT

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

# Configures and builds one preset; false (and a failure in the summary) when either fails.
build_preset() {
  local preset=$1
  shift
  if ! cmake --preset "$preset" "$@" >/dev/null || ! cmake --build "$root/build/$preset" -j "$jobs"; then
    echo "build of the $preset preset failed"
    echo "0 1" >>"$summary"
    return 1
  fi
}

test_preset() {
  local build="$root/build/$1" test_jobs=$2
  rm -rf "$build/test-results"
  mkdir -p "$build/test-results"
  ctest --test-dir "$build" -j "$test_jobs" --output-on-failure 2>&1 | tee "$build/ctest.log"
  tally "$build" "$build/ctest.log"
}

# The two presets build side by side: a build keeps every core busy only until its last few long
# compiles and links, and the other fills the gaps. The host tests run as soon as their build is
# done, often while the Windows build still runs; their output follows the Windows tests'.
host_log="$root/build/host.log"
mkdir -p "$root/build"
set -m
(
  trap - EXIT
  build_preset host && test_preset host "$jobs"
) >"$host_log" 2>&1 &
host_run=$!
set +m

# Each Windows test runs in a Wine session of its own (tools/wine-session: its own X display and
# prefix), so they run side by side like the host tests.
# The Windows tests also build the copy of the program with the recorder's test services.
build_preset windows -DTAVRIN_TEST_BACKENDS=ON && test_preset windows "$jobs"
# A test that was stopped may have left its session's wineserver behind.
for session in "$root"/build/windows/wine-sessions/*/; do
  [ -d "$session" ] || continue
  WINEPREFIX=$session wineserver -k 2>/dev/null
  rm -rf "$session"
done

wait "$host_run"
host_run=
cat "$host_log"

read -r passed failed < <(awk '{p += $1; f += $2} END {print p + 0, f + 0}' "$summary")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
