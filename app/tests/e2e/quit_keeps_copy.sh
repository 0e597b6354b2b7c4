#!/usr/bin/env bash
# A copy the history is still reading or saving when Quit comes is not lost: the quit lets the
# clipboard watch finish the step in progress and the history write what it holds (within 10 s)
# before the process ends. A noisy picture of about 15 MB is copied with xclip, and Quit is posted as
# soon as xclip has sent its bytes (it then waits for a further request), while the program still
# reads them from the clipboard (some 300 ms more on an idle machine), then decodes and saves them;
# after the end, the history on disk holds the picture.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all
# Noise does not compress: 2800 x 1800 RGB is a PNG of about 15 MB.
python3 - "$scratch/big.png" <<'PY'
import os, struct, sys, zlib
w, h = 2800, 1800
rows = b"".join(b"\0" + os.urandom(w * 3) for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))
PY

start_bg --background
expect_true "started" wait_for_text "$app_log" "started " 45
# Quit goes out the moment the trigger file appears: a helper started only then would take a second.
trigger="$scratch/quit-now"
run_helper --on "$(win_path "$trigger")" 0x8009 120000 >/dev/null &
helper_pid=$!
xclip -selection clipboard -t image/png -i "$scratch/big.png" -quiet -verbose >/dev/null 2>"$scratch/xclip.log" &
xclip_pid=$!
# xclip waits for a second request once it has sent the picture's bytes; taking them from the
# clipboard, hashing, decoding and saving them takes the program a second or more.
expect_true "the program takes the picture's bytes" wait_for_text "$scratch/xclip.log" "request number 2" 60
: >"$trigger"
wait "$helper_pid"
expect_eq "Quit is posted at once" 0 "$?"
expect_orderly_quit "Quit" "$last_pid" 60
kill "$xclip_pid" 2>/dev/null
expect_true "the history on disk holds the picture" grep -q '"kind": "image"' "$data/history.json"
saved_pictures() { find "$data/images" -maxdepth 1 -name '*.png' ! -name '*.thumb.png' 2>/dev/null | wc -l; }
expect_eq "and its file" 1 "$(saved_pictures)"
finish
