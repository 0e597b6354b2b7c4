#!/usr/bin/env bash
# The exe prints its version text to a pipe and exits 0, whatever else stands on the command line.
set -u
source "$(dirname "$0")/lib.sh"

for args in "--version" "--self-test --version" "--version --background"; do
  # shellcheck disable=SC2086
  out=$(set -o pipefail; run_exe $args | od -An -c | tr -s ' ')
  rc=$?
  expect_eq "exit code with: $args" 0 "$rc"
  expect_eq "output with: $args" " 1 . 0 . 2 ( 2 0 2 6 1 2 1 0 0 7 4 5 ) \n" "$(echo "$out" | tr -d '\n')"
done
finish
