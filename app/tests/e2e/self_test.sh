#!/usr/bin/env bash
# --self-test in a console: every check passes, the summary counts them, the exit code is 0 and
# the run's folder is gone; it leaves the updater's folder alone; two runs on different cache
# folders at once don't disturb each other; a run whose checks can't work reports FAIL lines and
# exits with 1.
set -u
source "$(dirname "$0")/lib.sh"
trap cleanup_started EXIT
make_scratch

# self_test CACHE_FOLDER OUT_FILE: runs the self-test on that cache folder; its exit code.
# The output goes to a file, not a pipe: a pipe can stay open in Wine's services after the exit.
self_test() {
  local rc
  CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$1") timeout 120 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --self-test \
    </dev/null >"$2.raw" 2>/dev/null
  rc=$?
  tr -d '\r' <"$2.raw" >"$2"
  return "$rc"
}

ok_count() { grep -c '^ok    ' "$1"; }

# Every check the rules name, in all fifteen groups.
all_checks=162

# A run that passed: no FAIL line, and the summary is the last line and counts every ok line.
check_passed() {
  local name=$1 out=$2 rc=$3
  expect_eq "$name: exit code" 0 "$rc"
  expect_eq "$name: no failed check" "" "$(grep '^FAIL' "$out")"
  expect_eq "$name: summary" "Self-test: $all_checks passed, 0 failed" "$(tail -n 1 "$out")"
  expect_eq "$name: one ok line a check" "$all_checks" "$(ok_count "$out")"
}

mkdir -p "$cache/Updates"
echo staged >"$cache/Updates/keep.txt"
self_test "$cache" "$scratch/out.txt"
check_passed "run" "$scratch/out.txt" $?
expect_eq "first line is the first group" "-- Test data" "$(head -n 1 "$scratch/out.txt")"
expect_true "the test folder is gone" test ! -e "$cache/SelfTest"
expect_eq "the updater's folder is left alone" staged "$(cat "$cache/Updates/keep.txt")"

# Two at once, each with a cache folder of its own.
self_test "$scratch/cache-a" "$scratch/a.txt" &
first=$!
self_test "$scratch/cache-b" "$scratch/b.txt"
rc_b=$?
wait "$first"
rc_a=$?
check_passed "parallel run a" "$scratch/a.txt" "$rc_a"
check_passed "parallel run b" "$scratch/b.txt" "$rc_b"
expect_true "parallel runs leave no test folder" test ! -e "$scratch/cache-a/SelfTest" -a ! -e "$scratch/cache-b/SelfTest"

# A cache folder that can't be made: the checks that need a folder fail, the others still run.
: >"$scratch/file"
self_test "$scratch/file/cache" "$scratch/broken.txt"
rc=$?
expect_eq "broken cache: exit code" 1 "$rc"
expect_true "broken cache: the round trip fails with an empty detail" \
  grep -qxF "FAIL  preferences round-trip through the file " "$scratch/broken.txt"
expect_true "broken cache: later groups still run" grep -qxF -- "-- Updates" "$scratch/broken.txt"
expect_true "broken cache: the summary counts the failures" \
  grep -qE '^Self-test: [0-9]+ passed, [1-9][0-9]* failed$' <(tail -n 1 "$scratch/broken.txt")
finish
