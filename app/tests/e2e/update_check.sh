#!/usr/bin/env bash
# Automatic update checks against a test site on 127.0.0.1, one copy per case on its own data and
# cache folders, all at once: a missing release (404), a failing site (503), a release that isn't
# newer, the skipped version, a download one byte short, a missing download, a download far longer
# than announced, a manifest and a download that trickle a byte a second past the request's
# deadline (shortened to 3 s here), and a manifest and a download that the site redirects (302) to
# another host, which serves a newer release there and records every request: redirects aren't
# followed, so it gets none, and the redirect's empty answer is what the check reads. Each case's
# updates.log holds its sentence, the report line is printed, and nothing is staged. Meanwhile a
# snapshot run on a cache folder with a staged update leaves that update alone: only the copy that
# holds the single-instance name clears Updates. Those copies check automatically, so a failure that
# may pass says it will be tried again; then a copy with automatic checks off, asked from the
# notification-area menu, is told to check again from Software Update, since nothing will.
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop.bash"
ensure_display
make_scratch
other_pid=
trap 'quit_cases; for pid in "$site_pid" "$other_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done
  cleanup_started' EXIT

site="$scratch/site"
other_site="$scratch/other-site"
slug=tavrin-clipboard-manager-windows
mkdir -p "$site" "$other_site"
# The other host first: the site's redirects name its address.
start_site "$scratch/other-port" env UPDATE_SITE_HOST=127.0.0.2 UPDATE_SITE_REQUESTS="$scratch/other-requests" \
  python3 "$(dirname "$0")/update_site.py" "$other_site" "$scratch/other-port"
other_pid=$site_pid
other="http://127.0.0.2:$(cat "$scratch/other-port")"
start_site "$scratch/port" env UPDATE_SITE_REDIRECT="$other" UPDATE_SITE_REQUESTS="$scratch/requests" \
  python3 "$(dirname "$0")/update_site.py" "$site" "$scratch/port"
base="http://127.0.0.1:$(cat "$scratch/port")"

# manifest DIR VERSION BUILD SIZE [ZIP]: latest.json in DIR for a release zip at
# /apps/<slug>/ZIP (VERSION/release.zip when not given).
manifest() {
  mkdir -p "$site/$1/apps/$slug"
  printf '{"app":"ClipboardManager","version":"%s","build":%s,"minimumSystemVersion":"6.1","architectures":["x64"],"url":"/apps/%s/%s","size":%s,"sha256":"%s","signature":"%s","notes":["A note."]}' \
    "$2" "$3" "$slug" "${5:-$2/release.zip}" "$4" "$(printf 'x%.0s' {1..64} | tr x a)" "$(printf 'A%.0s' {1..86})==" \
    >"$site/$1/apps/$slug/latest.json"
}
manifest newer-short 1.0.3 202612200900 11
mkdir -p "$site/newer-short/apps/$slug/1.0.3" && printf '0123456789' >"$site/newer-short/apps/$slug/1.0.3/release.zip"
manifest not-newer 1.0.2 202612100745 10
manifest skipped 1.0.3 202612200900 10
manifest no-zip 1.0.3 202612200900 10
manifest oversized 1.0.3 202612200900 10
mkdir -p "$site/oversized/apps/$slug/1.0.3" && head -c $((3 << 20)) /dev/zero >"$site/oversized/apps/$slug/1.0.3/release.zip"
manifest trickle-manifest/trickle 1.0.3 202612200900 10
manifest trickle-zip 1.0.3 202612200900 100 1.0.3/trickle/release.zip
mkdir -p "$site/trickle-zip/apps/$slug/1.0.3/trickle" &&
  head -c 100 /dev/zero >"$site/trickle-zip/apps/$slug/1.0.3/trickle/release.zip"
# The site redirects these paths to the other host, which holds a newer release and its download.
manifest redirect-zip 1.0.3 202612200900 10 1.0.3/redirect-302/release.zip
manifest other/redirect-manifest 1.0.3 202612200900 10
mkdir -p "$site/other/redirect-zip/apps/$slug/1.0.3" &&
  printf '0123456789' >"$site/other/redirect-zip/apps/$slug/1.0.3/release.zip"
mv "$site/other/"* "$other_site/" && rmdir "$site/other"

host=127.0.0.1
cases=(missing status-503 not-newer skipped newer-short no-zip oversized trickle-manifest trickle-zip
       redirect-manifest redirect-zip)
declare -A case_site=([trickle-manifest]="$base/trickle-manifest/trickle"
                      [redirect-manifest]="$base/redirect-manifest/redirect-302")
# A redirect comes back from the client as an answer, not an error status: its empty body is read
# as the manifest or the download.
unreadable="The release information on updates.tavrin.app can’t be read."
declare -A sentence=(
  [missing]="check failed: $host has no Tavrin Clipboard Manager release for Windows yet."
  [status-503]="check failed: $host answered 503 when asked for the latest release."
  [not-newer]="up to date: 1.0.2 (202612100745) offered, running 1.0.2 (202612100745)"
  [skipped]="1.0.3 is available but was skipped"
  [newer-short]="check failed: The download has 10 bytes instead of 11, so it is not installed."
  [no-zip]="check failed: $host answered 404 for the download of version 1.0.3. It will be tried again later."
  [oversized]="check failed: The download has 11 bytes instead of 10, so it is not installed."
  [trickle-manifest]="check failed: $host took too long to answer when asked for the latest release. It will be tried again later."
  [trickle-zip]="check failed: $host took too long to send the download of version 1.0.3. It will be tried again later."
  [redirect-manifest]="check failed: $unreadable"
  [redirect-zip]="check failed: The download has 0 bytes instead of 10, so it is not installed."
)
declare -A report=(
  [missing]="update: failed: $host has no Tavrin Clipboard Manager release for Windows yet."
  [status-503]="update: failed: $host answered 503 when asked for the latest release."
  [not-newer]="update: up-to-date"
  [skipped]="update: idle"
  [newer-short]="update: failed: The download has 10 bytes instead of 11, so it is not installed."
  [no-zip]="update: failed: $host answered 404 for the download of version 1.0.3. It will be tried again later."
  [oversized]="update: failed: The download has 11 bytes instead of 10, so it is not installed."
  [trickle-manifest]="update: failed: $host took too long to answer when asked for the latest release. It will be tried again later."
  [trickle-zip]="update: failed: $host took too long to send the download of version 1.0.3. It will be tried again later."
  [redirect-manifest]="update: failed: $unreadable"
  [redirect-zip]="update: failed: The download has 0 bytes instead of 10, so it is not installed."
)
# A request may take 3 s here, instead of a minute or ten; the trickles need 10 s and 100 s.
declare -A deadline=([trickle-manifest]=3 [trickle-zip]=3)



for c in "${cases[@]}"; do
  mkdir -p "$scratch/$c/data" "$scratch/$c/cache"
  [ "$c" = skipped ] && printf '{"skipped_version":"1.0.3"}' >"$scratch/$c/data/windows-settings.json"
  extra=()
  [ -n "${deadline[$c]:-}" ] && extra=(CLIPBOARD_MANAGER_UPDATE_DEADLINE="${deadline[$c]}")
  env $(case_env "$c") CLIPBOARD_MANAGER_BASE_URL="${case_site[$c]:-$base/$c}" CLIPBOARD_MANAGER_UPDATE_DELAY=0 \
    CLIPBOARD_MANAGER_UPDATE_REPORT= "${extra[@]}" \
    setsid "$WINE_RUN" --prefix="$PREFIX" "$EXE" --background </dev/null >"$scratch/$c/out" 2>/dev/null &
  started_pids+=("$!")
done

# The snapshot run, beside the running copies.
staged="$scratch/snap-cache/Updates/1.0.3-202612200900/Tavrin Clipboard Manager.exe"
mkdir -p "$(dirname "$staged")" && printf 'MZ staged' >"$staged"
CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$scratch/snap-cache") timeout 120 "$WINE_RUN" --prefix="$PREFIX" "$EXE" \
  --snapshot "$(win_path "$scratch/shots")" </dev/null >"$scratch/snap-out" 2>/dev/null
expect_true "snapshot run done" file_has "$scratch/snap-out" "snapshot: done"
expect_true "snapshot run left the staged update" test -f "$staged"

for c in "${cases[@]}"; do
  log="$scratch/$c/cache/Logs/updates.log"
  expect_true "$c: check finished" wait_for_text "$log" "check finished:" 60
  expect_true "$c: checked ${case_site[$c]:-$base/$c} automatically" \
    file_has "$log" "checking ${case_site[$c]:-$base/$c}/apps/$slug/latest.json (automatic)"
  expect_true "$c: ${sentence[$c]}" file_has "$log" "${sentence[$c]}"
  expect_true "$c: report line" wait_for_text "$scratch/$c/out" "${report[$c]}" 10
  expect_true "$c: nothing staged" test -z "$(find "$scratch/$c/cache/Updates" -name '*.exe' 2>/dev/null)"
done
log="$scratch/newer-short/cache/Logs/updates.log"
expect_true "newer-short: download announced" \
  file_has "$log" "1.0.3 (202612200900) is available; downloading $base/newer-short/apps/$slug/1.0.3/release.zip"
expect_true "skipped: no download" bash -c "! grep -q 'downloading' '$scratch/skipped/cache/Logs/updates.log'"
expect_true "trickle-manifest: gave up at the deadline" file_has "$scratch/trickle-manifest/cache/Logs/updates.log" \
  "gave up on $base/trickle-manifest/trickle/apps/$slug/latest.json after 3 s"
expect_true "trickle-zip: gave up at the deadline" file_has "$scratch/trickle-zip/cache/Logs/updates.log" \
  "gave up on $base/trickle-zip/apps/$slug/1.0.3/trickle/release.zip after 3 s"
expect_true "redirect-manifest: the site answered with a redirect" \
  file_has "$scratch/requests" "GET /redirect-manifest/redirect-302/apps/$slug/latest.json"
expect_true "redirect-zip: the site answered with a redirect" \
  file_has "$scratch/requests" "GET /redirect-zip/apps/$slug/1.0.3/redirect-302/release.zip"
expect_true "redirect-zip: the download was announced" file_has "$scratch/redirect-zip/cache/Logs/updates.log" \
  "1.0.3 (202612200900) is available; downloading $base/redirect-zip/apps/$slug/1.0.3/redirect-302/release.zip"
# The other host answers (so its silence means something) and has heard only this one request.
python3 -c 'import sys, urllib.request
try: urllib.request.urlopen(sys.argv[1], timeout=30)
except Exception: pass' "$other/alive"
expect_true "the other host records requests" file_has "$scratch/other-requests" "GET /alive"
expect_true "nothing was fetched from the other host" file_count_is "$scratch/other-requests" "GET " 1
[ "$failures" -eq 0 ] || sed 's/^/  other host: /' "$scratch/other-requests"

# Only a check that worked is the last check (Settings shows "Last checked …" from it); a failed one
# leaves no time (and a start with no preferences to change writes no file). Read once the copies
# have quit, which waits for their preferences to be written.
quit_cases
for pid in "${started_pids[@]}"; do wait_pid_for "$pid" 30 >/dev/null; done
last_check() {
  python3 -c 'import json, os, sys
f = sys.argv[1]
print(os.path.exists(f) and json.load(open(f)).get("last_update_check", 0) > 0)' \
    "$scratch/$1/data/windows-settings.json" 2>&1
}
for c in "${cases[@]}"; do
  case $c in
    not-newer | skipped) expect_eq "$c: the check worked and is the last check" True "$(last_check "$c")" ;;
    *) expect_eq "$c: the failed check is not the last check" False "$(last_check "$c")" ;;
  esac
done

# Automatic checks off: no check starts by itself, and one asked for from the menu that fails in a
# way that may pass says what the user can do, not that it will be tried again.
c=checks-off
mkdir -p "$scratch/$c/data" "$scratch/$c/cache"
printf '{"version": 1, "check_updates": false}' >"$scratch/$c/data/windows-settings.json"
env $(case_env "$c") CLIPBOARD_MANAGER_BASE_URL="$base/no-zip" CLIPBOARD_MANAGER_UPDATE_DELAY=0 \
  CLIPBOARD_MANAGER_UPDATE_REPORT= setsid "$WINE_RUN" --prefix="$PREFIX" "$EXE" --background \
  </dev/null >"$scratch/$c/out" 2>/dev/null &
started_pids+=("$!")
cases=("$c")
log="$scratch/$c/cache/Logs/updates.log"
expect_true "$c: started" wait_for_text "$scratch/$c/cache/Logs/app.log" "started 1.0.2 (202612100745)" 60
expect_true "$c: Check for Updates… from the menu" pick_from_menu $MENU_CHECK_FOR_UPDATES
expect_true "$c: check finished" wait_for_text "$log" "check finished:" 60
expect_true "$c: asked" file_has "$log" "checking $base/no-zip/apps/$slug/latest.json (asked)"
expect_true "$c: told to check again" file_has "$log" \
  "check failed: $host answered 404 for the download of version 1.0.3. Check again from Software Update."
expect_true "$c: report line" wait_for_text "$scratch/$c/out" \
  "update: failed: $host answered 404 for the download of version 1.0.3. Check again from Software Update." 10
expect_true "$c: never said it would be tried again" bash -c "! grep -q 'tried again' '$log'"
# A guard, not a test of the words above (it passes whatever they say): timer 2 ticked each second
# all along, and with automatic checks off none of its ticks started a check.
expect_true "$c: the asked check was the only one" file_count_is "$log" "checking " 1
finish
