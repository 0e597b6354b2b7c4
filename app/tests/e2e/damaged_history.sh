#!/usr/bin/env bash
# What a start finds in the data folder in place of the history's files. A history.json and a
# pinned.json cut short (as a disk error, a sync tool or a restore leave them) are kept aside byte
# for byte, and the items whole before the cut come back and are saved at once. A mark.key that
# holds no key is kept aside byte for byte too, and told once: the key made instead is kept. Folders named
# settings.json, history.json and windows-settings.json are moved aside with what they hold, said in
# plain words, and the history goes on recording. A folder made in history.json's place while the
# program runs is moved aside by the next save.
set -u
source "$(dirname "$0")/lib.sh"
begin_script

real_clipboard_keeping_all
dir=$CLIPBOARD_MANAGER_DATA_DIR
started="started 1.0.2 (202612100745)"

# Writes FILE with COUNT items (pinned when PINNED is True), then cuts it inside the item at CUT.
write_cut() {
  python3 - "$@" <<'EOF'
import json, sys
path, count, pinned, cut = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "True", int(sys.argv[4])
items = [{"id": "%016x" % (0xe2e000 + n + (100 if pinned else 0)), "kind": "text",
          "text": "%s %d" % ("pin" if pinned else "recent", n), "bytes": 5, "pinned": pinned,
          "pinned_at": 1 if pinned else 0, "copied": 1_700_000_000_000 - n - (0 if pinned else 50),
          "first_copied": 1, "times": 1, "source": "e2e"} for n in range(count)]
text = json.dumps({"version": 1, "items": items}, indent=2)
start = text.index('"id": "%016x"' % (0xe2e000 + cut + (100 if pinned else 0)))
open(path, "w").write(text[:start + 10])
EOF
}
# The texts of an item file's items, one a line; "unreadable" when it isn't one.
texts_in() {
  python3 -c 'import json,sys; print("\n".join(i["text"] for i in json.load(open(sys.argv[1]))["items"]))' "$1" \
    2>/dev/null || echo unreadable
}
quit_and_wait() {
  expect_true "$1: the shell window takes Quit" test -n "$(post_message 0x8009 5000)"
  expect_orderly_quit "$1" "$last_pid" 30
}
# Copies TEXT with xclip and waits until history.json holds it.
copy_saved() {
  printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  local xclip_pid=$!
  wait_until 20 grep -qsF "\"text\": \"$1\"" "$data/history.json"
  local found=$?
  kill "$xclip_pid" 2>/dev/null
  return $found
}

# ---- Files cut short: history.json cut in its fourth item, pinned.json in its second.
write_cut "$data/history.json" 5 False 3
write_cut "$data/pinned.json" 2 True 1
cp "$data/history.json" "$scratch/history.cut"
cp "$data/pinned.json" "$scratch/pinned.cut"
printf 'the user'"'"'s notes, not a key\r\n' >"$data/mark.key"
cp "$data/mark.key" "$scratch/mark.damaged"
start_bg --background
expect_true "starts with both item files cut short" wait_for_text "$app_log" "$started" 60
expect_true "says how many recent items came back and where the file is kept" file_has "$app_log" \
  "The history opened with the 3 recent items that came before the damage: history.json was damaged and is kept as history.damaged.json in $dir."
expect_true "and the same of the pinned items" file_has "$app_log" \
  "The history opened with the 1 pinned item that came before the damage: pinned.json was damaged and is kept as pinned.damaged.json in $dir."
expect_true "history.json is kept aside byte for byte" cmp -s "$scratch/history.cut" "$data/history.damaged.json"
expect_true "pinned.json is kept aside byte for byte" cmp -s "$scratch/pinned.cut" "$data/pinned.damaged.json"
expect_eq "the recent items that came back are saved at once" "recent 0 recent 1 recent 2" \
  "$(texts_in "$data/history.json" | xargs)"
expect_eq "the pinned item that came back is saved at once" "pin 0" "$(texts_in "$data/pinned.json" | xargs)"
expect_true "a damaged mark.key is told, and what a new key means" file_has "$app_log" \
  "mark.key was damaged and is kept as mark.damaged.key in $dir; a new key is made, so what the program put on the clipboard before this start is taken for a new copy."
expect_true "how it is damaged goes to the log" file_has "$app_log" \
  "mark.key in $dir is damaged: it doesn't hold 64 hexadecimal digits"
expect_true "mark.key is kept aside byte for byte" cmp -s "$scratch/mark.damaged" "$data/mark.damaged.key"
expect_true "and a new key is written in its place" grep -qxE '[0-9a-f]{64}' "$data/mark.key"
quit_and_wait "cut short"
expect_eq "the next start keeps them" "recent 0 recent 1 recent 2" "$(texts_in "$data/history.json" | xargs)"

# ---- Folders where the files belong: each is moved aside with what it holds, and the history
# records as before (a folder in settings.json's place asked for no pause).
rm -f "$data"/*.json
for name in settings.json history.json windows-settings.json; do
  mkdir -p "$data/$name/inside" && printf 'the user'"'"'s' >"$data/$name/inside/note.txt"
done
: >"$app_log"
start_bg --background
expect_true "starts with folders in the files' places" wait_for_text "$app_log" "$started" 60
expect_eq "the new key is kept: nothing said of mark.key" 0 "$(grep -c 'mark\.' "$app_log")"
moved=" was in the way in $dir: it is kept, with everything in it, as "
expect_true "the settings folder is said in plain words" file_has "$app_log" \
  "A folder named settings.json${moved}settings.folder.json. Until you choose Keep These Settings in the History \
section of Settings, stand-in settings keep all your items and skip passwords."
expect_true "and the history folder" file_has "$app_log" \
  "A folder named history.json${moved}history.folder.json, and the history saves its recent items as before."
expect_true "and the preferences folder" file_has "$app_log" \
  "couldn't read the preferences: a folder named windows-settings.json is in the way; it is kept as windows-settings.folder.json"
for name in settings history windows-settings; do
  expect_eq "$name.folder.json holds what the folder held" "the user's" \
    "$(cat "$data/$name.folder.json/inside/note.txt" 2>/dev/null)"
done
tag=$RANDOM$RANDOM
expect_true "a copy is recorded and saved in a new history.json" copy_saved "wombat $tag"
quit_and_wait "folders"

# ---- A folder made where history.json was while the program runs: the next save moves it aside,
# says so, and writes the file.
: >"$app_log"
start_bg --background
expect_true "starts again" wait_for_text "$app_log" "$started" 60
rm -f "$data/history.json" && mkdir -p "$data/history.json/inside" && printf 'made later' >"$data/history.json/inside/note.txt"
rm -rf "$data/history.folder.json"
printf '%s' "quokka $tag" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
expect_true "the save moves the folder aside and says so" wait_for_text "$app_log" \
  "A folder named history.json${moved}history.folder.json, and the history saves its recent items as before." 20
expect_eq "with what it held" "made later" "$(cat "$data/history.folder.json/inside/note.txt" 2>/dev/null)"
expect_true "and the copy is saved in a new history.json" wait_until 20 eval 'grep -qF "quokka $tag" "$data/history.json" 2>/dev/null'
kill "$xclip_pid" 2>/dev/null
quit_and_wait "folder while running"
finish
