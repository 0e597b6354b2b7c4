#!/usr/bin/env bash
# An update end to end: a test release served on 127.0.0.1 is found, verified and staged; "Restart to Update"
# from the tray menu swaps the program file, the old copy exits 0, the new one starts with --wait-pid and
# removes ".old". The folders are named relative to where the old copy started ("Z:", that drive's current
# folder, as the data folder): its engine files and preferences land in the one folder, and the new copy, which
# starts in the program's folder, uses the same folders. Then a ".new" that can't be written: the install fails
# and the old program stays.
set -u
source "$(dirname "$0")/lib.sh"
trap 'cleanup_started; [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null' EXIT
ensure_display
make_scratch

root=$(cd "$(dirname "$0")/../../.." && pwd)
next="$(dirname "$EXE")/../test-release/Tavrin Clipboard Manager.exe"
helper="$(dirname "$EXE")/update-helper.exe"
release="$scratch/release"
python3 "$root/tools/test-release.py" --program "$EXE" --next "$next" --out "$release" >"$scratch/release.json" ||
  { echo "test-release.py failed"; exit 1; }
read -r version build < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(r["version"], r["build"])' \
  "$scratch/release.json")
program="$release/program/Tavrin Clipboard Manager.exe"
built=$EXE

start_site "$scratch/port" python3 "$root/tools/test-release.py" --serve "$release/site" --port-file "$scratch/port"
export CLIPBOARD_MANAGER_BASE_URL="http://127.0.0.1:$(cat "$scratch/port")"
export CLIPBOARD_MANAGER_UPDATE_DELAY=1
export CLIPBOARD_MANAGER_FIXTURE=
updates_log="$cache/Logs/updates.log"
EXE=$program
# The folders as the old copy's start names them: the data folder is the current folder of its drive, the
# cache folder is beside it. The helper finds each copy from here too.
cd "$data" || fail_now "cd $data"
drive=$(win_path "$data")
export CLIPBOARD_MANAGER_DATA_DIR=${drive%%:*}:
export CLIPBOARD_MANAGER_CACHE_DIR=..\\cache

# --- Found, verified, staged, installed ---
start_bg
old=$last_pid
expect_true "the update is staged" wait_for_text "$updates_log" "staged $version ($build) at" 60
expect_true "the engine's files are in the data folder" wait_until 30 test -s "$data/pinned.json"
expect_true "the check's time is saved in the data folder" wait_until 30 test -s "$data/windows-settings.json"
expect_true "updates.log: download verified" file_has "$updates_log" "download verified: "
expect_true "the staged bytes are the release's program" \
  cmp -s "$cache/Updates/$version-$build/Tavrin Clipboard Manager.exe" "$next"
old_pid=$("$WINE_RUN" --prefix="$PREFIX" "$helper" tray-restart 10000 2>/dev/null | tr -d '\r')
wait_pid_for "$old" 30
expect_eq "the old copy's exit code" 0 "$?"
expect_true "updates.log: the new copy was started" \
  file_has "$updates_log" "started $(win_path "$program") --wait-pid=$old_pid"
expect_true "the new copy waited for the old one" \
  wait_for_text "$updates_log" "waited for the previous copy ($old_pid) to quit" 30
expect_true "the new copy removed the previous program" \
  wait_for_text "$updates_log" "removed the previous program" 30
expect_true "no .old or .new beside the program" test ! -e "$program.old" -a ! -e "$program.new"
expect_true "the program file is the release's program" cmp -s "$program" "$next"
expect_eq "--version of the program file" "$version ($build)" "$(run_exe --version 2>/dev/null | tr -d '\r')"
expect_true "the new copy runs" wait_for_count "$app_log" "started $version ($build)" 1 30
# Read relative to the program's folder, the variables would have named these.
expect_true "no data folder in the program's folder" test ! -e "$release/program/pinned.json"
expect_true "no cache folder beside the program's folder" test ! -e "$release/cache"
post_message 0x8009 5000 >/dev/null
expect_true "the new copy quit" wait_for_count "$app_log" quit 2 20

# --- A ".new" that can't be written: the install fails, the old program stays ---
cache="$scratch/cache2"
export CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$cache")
updates_log="$cache/Logs/updates.log"
app_log="$cache/Logs/app.log"
rm -rf "$release"
python3 "$root/tools/test-release.py" --program "$built" --next "$next" --out "$release" >/dev/null ||
  { echo "test-release.py failed"; exit 1; }
mkdir -p "$program.new"
echo "not ours" >"$program.new/keep.txt"
cp "$program" "$scratch/before.exe"
start_bg
old=$last_pid
expect_true "the update is staged again" wait_for_text "$updates_log" "staged $version ($build) at" 60
"$WINE_RUN" --prefix="$PREFIX" "$helper" tray-restart 10000 >/dev/null 2>&1
expect_true "updates.log: the install failed" wait_for_text "$updates_log" \
  "install failed, the previous program is unchanged: couldn’t copy it next to $(win_path "$program")" 20
expect_true "the program file is unchanged" cmp -s "$program" "$scratch/before.exe"
expect_true "no .old beside the program" test ! -e "$program.old"
expect_true "the blocking folder is untouched" test -f "$program.new/keep.txt"
expect_true "the old copy still runs" kill -0 "$old"
post_message 0x8009 5000 >/dev/null
expect_orderly_quit "the old copy's Quit" "$old" 20
finish
