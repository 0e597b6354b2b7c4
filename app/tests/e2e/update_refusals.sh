#!/usr/bin/env bash
# Signed test releases that must be refused, one copy per case on its own folders, all at once: a changed byte,
# another key's signature, a second zip entry, a version resource that isn't the announced one, an absolute
# download address, a traversing version text (a version, but its folder is made a plain name and the program
# isn't that version), and a program whose own header asks for a newer Windows than
# the running one (the unsigned manifest says it runs here). Each updates.log holds its sentence; nothing is staged and the
# program file stays. (Empty and encrypted zips and a changed byte with its checksum announced are unit tests.)
# A release refused for what it is is not downloaded again: asked again from the notification-area menu,
# the copy for the newer Windows asks for the release information alone and says the same.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
ensure_display
make_scratch
trap 'quit_cases; [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null; cleanup_started' EXIT

root=$(cd "$(dirname "$0")/../../.." && pwd)
next="$(dirname "$EXE")/../test-release/Tavrin Clipboard Manager.exe"
version=$(sed -n 1p "$(dirname "$next")/version.txt")
build=$(sed -n 2p "$(dirname "$next")/version.txt")

cases=(flip other-key second-entry build-mismatch absolute-url traversing newer-windows)
not_signed="The download isn’t signed with the Tavrin Clipboard Manager release key, so it is not installed."
not_exactly="The download doesn’t contain exactly Tavrin Clipboard Manager.exe, so it is not installed."
declare -A sentence=(
  [flip]="The download’s checksum doesn’t match the release information: it was changed or damaged on the way, so it is not installed."
  [other-key]=$not_signed
  [second-entry]=$not_exactly
  [build-mismatch]="The downloaded program is version $version ($build), not $version ($((build + 1))) as announced, so it is not installed."
  [absolute-url]="The release’s download address (https://example.invalid/apps/"
  [traversing]="The downloaded program is version $version ($build), not 1.0.3-../../x ($build) as announced, so it is not installed."
  [newer-windows]="Tavrin Clipboard Manager $version needs Windows 11.0 or later."
)

start_site "$scratch/port" python3 "$root/tools/test-release.py" --serve "$scratch" --port-file "$scratch/port"
base="http://127.0.0.1:$(cat "$scratch/port")"



for c in "${cases[@]}"; do
  mkdir -p "$scratch/$c/data" "$scratch/$c/cache"
  if [ "$c" = traversing ]; then
    args=(--version "1.0.3-../../x")
  else
    args=(--mutate "$c")
  fi
  python3 "$root/tools/test-release.py" --program "$EXE" --next "$next" --out "$scratch/$c" "${args[@]}" >/dev/null ||
    { echo "FAIL test-release.py $c"; exit 1; }
  cp "$scratch/$c/program/Tavrin Clipboard Manager.exe" "$scratch/$c/before.exe"
  env $(case_env "$c") CLIPBOARD_MANAGER_BASE_URL="$base/$c/site" CLIPBOARD_MANAGER_UPDATE_DELAY=0 \
    setsid "$WINE_RUN" --prefix="$PREFIX" "$scratch/$c/program/Tavrin Clipboard Manager.exe" --background \
    </dev/null >/dev/null 2>&1 &
  started_pids+=("$!")
done

for c in "${cases[@]}"; do
  log="$scratch/$c/cache/Logs/updates.log"
  expect_true "$c: check finished" wait_for_text "$log" "check finished:" 60
  expect_true "$c: ${sentence[$c]}" file_has "$log" "check failed: ${sentence[$c]}"
  expect_true "$c: nothing staged" test -z "$(find "$scratch/$c/cache/Updates" -mindepth 1 2>/dev/null)"
  expect_true "$c: the program file is unchanged" \
    cmp -s "$scratch/$c/program/Tavrin Clipboard Manager.exe" "$scratch/$c/before.exe"
  expect_true "$c: nothing beside the program" test "$(ls "$scratch/$c/program" | wc -l)" = 1
done
expect_true "traversing: downloaded and verified before the program was staged" \
  file_has "$scratch/traversing/cache/Logs/updates.log" "download verified:"
expect_true "traversing: no program but the running ones and their copies" \
  test -z "$(find "$scratch" -name '*.exe' ! -path "$scratch/*/program/*" ! -path "$scratch/*/before.exe")"
expect_true "traversing: nothing named by the text after the dots" \
  test -z "$(find "$scratch" -name 'x' -o -name 'x-*')"

# The copy for the newer Windows alone in the tray (the copies were started in the order of `cases`,
# it last), then asked again.
all_cases=("${cases[@]}")
cases=("${all_cases[@]:0:${#all_cases[@]}-1}")
quit_cases
for i in "${!cases[@]}"; do
  wait_pid_for "${started_pids[$i]}" 30 >/dev/null
  expect_eq "${cases[$i]}: quit" 0 "$?"
done
cases=("${all_cases[@]}")
c=newer-windows
log="$scratch/$c/cache/Logs/updates.log"
expect_true "$c: Check for Updates… from the menu" pick_from_menu $MENU_CHECK_FOR_UPDATES
expect_true "$c: asked again" wait_for_text "$log" "(asked)" 60
expect_true "$c: the asked check finished" wait_until 60 file_count_is "$log" "check finished:" 2
expect_true "$c: not downloaded again" file_has "$log" "($build) was refused before and is not downloaded again"
expect_true "$c: downloaded once" file_count_is "$log" "is available; downloading" 1
expect_true "$c: the same sentence" file_count_is "$log" "check failed: ${sentence[$c]}" 2
finish
