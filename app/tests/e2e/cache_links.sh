#!/usr/bin/env bash
# The program's own names in the cache folder may lead elsewhere: Logs\app.log a link to a user's
# document of 5.8 MB (past the size at which a log of the program's is moved aside), and
# Updates\installed.json a link to another file of theirs. The start writes no line into the
# document and moves neither document into the cache folder; it removes neither link, says once
# that app.log is left as it is (a balloon, and the list's error line), and removes the temporary
# of a save of the kept copies' list that was cut off. Under Wine a host link to a file reads as a
# plain file. The cache folder has a non-ASCII name.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
begin_script

cache="$scratch/Caché à part"
export CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$cache")
docs="$scratch/Mes documents"
updates_log="$cache/Logs/updates.log"
capture_log="$cache/Logs/capture.log"
mkdir -p "$docs" "$cache/Logs" "$cache/Updates" "$cache/Captures"
head -c 6082150 /dev/urandom >"$docs/rapport annuel.docx"
printf '{"to": "the user'"'"'s own, not a note"}' >"$docs/note.json"
cp "$docs/rapport annuel.docx" "$scratch/rapport.copy"
cp "$docs/note.json" "$scratch/note.copy"
ln -s "$docs/rapport annuel.docx" "$cache/Logs/app.log"
ln -s "$docs/note.json" "$cache/Updates/installed.json"
printf '4 Screenshot 2020-01-01 101010.png\n' >"$cache/Captures/kept-copies.txt.tmp-4242"

# The documents are where they were, byte for byte, and the links still lead to them.
documents_intact() {
  cmp -s "$scratch/rapport.copy" "$docs/rapport annuel.docx" || { echo "  the document changed or moved"; return 1; }
  cmp -s "$scratch/note.copy" "$docs/note.json" || { echo "  the note changed or moved"; return 1; }
  [ "$(readlink "$cache/Logs/app.log")" = "$docs/rapport annuel.docx" ] || { echo "  app.log is no longer the link"; return 1; }
  [ "$(readlink "$cache/Updates/installed.json")" = "$docs/note.json" ] || { echo "  installed.json is no longer the link"; return 1; }
}

start_bg --background
pid=$last_pid
captures_win="$CLIPBOARD_MANAGER_CACHE_DIR\\Captures"
expect_true "the cut-off save of the list is removed and named in capture.log" wait_for_text "$capture_log" \
  "removed from $captures_win: kept-copies.txt.tmp-4242" 60
expect_true "and is gone" test ! -e "$cache/Captures/kept-copies.txt.tmp-4242"
expect_true "a balloon says app.log is left as it is" wait_until 30 balloon_shown
[ -n "${CACHE_LINKS_SHOTS:-}" ] && screen_png "$CACHE_LINKS_SHOTS/balloon.png" 1100x160+0+0
post_message 0x8008 5000 >/dev/null
expect_true "the list opens" wait_until 20 is_mapped
expect_true "its error line says it too" wait_until 10 error_line_shown "$(main_window)"
[ -n "${CACHE_LINKS_SHOTS:-}" ] && screen_png "$CACHE_LINKS_SHOTS/list.png" --window "$(main_window)"
xdotool key Escape
expect_true "Esc hides the list" wait_until 20 eval '! is_mapped'
expect_true "the documents are untouched while the program runs" documents_intact
expect_true "the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
wait_pid_for "$pid" 30
expect_eq "exit code after Quit" 0 "$?"

expect_true "the documents are untouched after the quit" documents_intact
expect_true "nothing was moved aside into Logs" test ! -e "$cache/Logs/app.old.log"
expect_eq "the cache folder holds no copy of the document" "" \
  "$(find "$cache" -type f -size +1M -printf '%P\n')"
expect_true "the other logs are the program's own and written" test -s "$capture_log"
note_read "$updates_log"
finish
