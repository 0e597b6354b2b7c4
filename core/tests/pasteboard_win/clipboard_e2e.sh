#!/usr/bin/env bash
# An X11 program copies with xclip; Wine hands the copy to the Windows clipboard, and the engine,
# watching it in clip-watch, records it and reports it.
#   clipboard_e2e.sh CLIP_WATCH_EXE WINE_RUN PREFIX
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../app/tests/e2e/lib.sh"
source "$here/clipboard_session.sh"

command -v xclip >/dev/null || { echo "FAIL xclip is not installed"; exit 1; }
trap clip_session_end EXIT
clip_session_start "$EXE" "$WINE_RUN" "$PREFIX" || fail_now "clip-watch did not start"

tag="$$-$RANDOM"
clip_copy_text "hello from X11 $tag"
expect_eq "plain text copied in X11 is recorded" "item text \"hello from X11 $tag\"" \
  "$(clip_wait_line "item text \"hello from X11 $tag\"" 20)"
expect_eq "its event" 1 "$(grep -c '^event [0-9]* {"count":1,"reason":"copied","type":"history_changed"}$' "$CLIP_OUT")"

clip_copy_text "Grüße ✓ — $tag"
expect_eq "UTF-8 text arrives unchanged" "item text \"Grüße ✓ — $tag\"" \
  "$(clip_wait_line "item text \"Grüße ✓ — $tag\"" 20)"

# The same text again is a repeated copy: it moves to the front, the count stays.
clip_copy_text "hello from X11 $tag"
expect_eq "a repeated copy keeps the count" 2 \
  "$(clip_wait_count '^event [0-9]* {"count":2,"reason":"copied","type":"history_changed"}$' 2 20)"

# A 2 x 2 PNG offered as image/png.
png="$CLIP_WORK/pixel.png"
base64 -d >"$png" <<'EOF'
iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAE0lEQVR4nGP4z8DwHwyBNAg0AABJSQl4KKDbdwAAAABJRU5ErkJggg==
EOF
clip_copy_file image/png "$png"
expect_eq "a picture copied in X11 is recorded" 1 \
  "$(clip_wait_count '^event [0-9]* {"count":3,"reason":"copied","type":"history_changed"}$' 1 20)"
from=$(clip_mark)
clip_command list
expect_eq "the history lists the picture first" "item image" "$(clip_wait_line_matching '^item ' 10 "$from" | cut -d' ' -f1-2)"

clip_command quit
clip_wait_exit 30
expect_eq "clip-watch ends with 0" 0 "$CLIP_EXIT_CODE"
finish
