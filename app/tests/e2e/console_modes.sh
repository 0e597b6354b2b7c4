#!/usr/bin/env bash
# --probe on a missing file names it and the failed step; snapshot mode fails on standard output
# when its folder can't be made, without a message box.
set -u
source "$(dirname "$0")/lib.sh"
trap cleanup_started EXIT
make_scratch

video=$(win_path "$scratch/video.mp4")
out=$(set -o pipefail; timeout 60 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --probe "$video" </dev/null 2>/dev/null | tr -d '\r')
rc=$?
expect_eq "probe of a missing file: exit code" 1 "$rc"
expect_true "probe of a missing file: names it and the step" grep -qF "$video: the file can't be opened:" <<<"$out"
expect_true "probe of a missing file: with the system's code" grep -qE "can't be opened: .*\(0x[0-9A-Fa-f]+\)" <<<"$out"

: >"$scratch/file"
out=$(set -o pipefail; timeout 60 "$WINE_RUN" --prefix="$PREFIX" "$EXE" --snapshot "$(win_path "$scratch/file")" </dev/null 2>/dev/null | tr -d '\r')
rc=$?
expect_eq "snapshot on a file: exit code" 1 "$rc"
expect_true "snapshot on a file: says the folder can't be made" \
  grep -qF "snapshot: $(win_path "$scratch/file") can't be made (" <<<"$out"
finish
