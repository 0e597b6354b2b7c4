#!/usr/bin/env bash
# Prints what a valid font whose glyphs cost FreeType a second does to the GUI under Wine, beside no
# such font: snapshot mode's run to its end, and the history list's first draw (the time from Show
# History, WM_APP+8, posted to the window drawn, and from the program's start). The fonts, each alone in the
# user's fonts folder, are make_test_fonts.py's costly/cff-subrs.otf (one glyph for the icons and
# U+1F389, about a second a load) and colr-cff-layers.otf (U+1F389 as 48 colour layers of a glyph a
# tenth as costly); the list shows a copied text with U+1F389. Each figure is the median of RUNS.
#   tools/bench-fonts.sh [BUILD_DIR] [RUNS]      (default build/windows, 3)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
runs=${2:-3}
exe="$build/bin/Tavrin Clipboard Manager.exe"
helper="$build/bin/post-message.exe"
fonts="$build/test-fonts/costly"
e2e="$root/app/tests/e2e"
for f in "$exe" "$helper" "$fonts/cff-subrs.otf"; do
  [ -f "$f" ] || { echo "no $f (build first)" >&2; exit 1; }
done
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
prefix="$build/wine-prefix"
"$root/tools/wine-run" --prefix="$prefix" --init
user_fonts="$prefix/drive_c/users/$(id -un)/AppData/Local/Microsoft/Windows/Fonts"

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tools/xvfb.sh"
  start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
fi
scratch=$(mktemp -d /tmp/tavrin-bench-fonts-XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && kill -- "-$pid" 2>/dev/null
  rm -f "$user_fonts/cff-subrs.otf" "$user_fonts/colr-cff-layers.otf"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
win_path() { printf 'Z:%s' "${1//\//\\}"; }
now() { date +%s%N; }
# Seconds since a now(), to the hundredth.
since() {
  local ms=$((($(now) - $1) / 1000000))
  printf '%d.%02d' $((ms / 1000)) $((ms % 1000 / 10))
}
post() { "$root/tools/wine-run" --prefix="$prefix" "$helper" "$@" >/dev/null 2>&1; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] }'; }

# Seconds until the list window is drawn (mostly the light theme's white, and dark text pixels),
# looked at every 20 ms; 120 when it never is.
seconds_to_list_drawn() {
  python3 - "$e2e" <<'PY'
import subprocess, sys, time
sys.path.insert(0, sys.argv[1])
from screen_grab import grab, window_area
start = time.monotonic()
def drawn():
    found = subprocess.run(["xdotool", "search", "--limit", "1", "--onlyvisible", "--name",
                            "^Tavrin Clipboard Manager$"], capture_output=True, text=True).stdout.split()
    if not found:
        return False
    try:
        w, h, x, y = window_area(int(found[0]))
        rows = grab(x, y, w, h)
    except SystemExit:
        return False
    # Every fourth pixel of every fourth row.
    seen = [row[i:i + 3] for row in rows[::4] for i in range(0, w * 3, 12)]
    white = sum(1 for p in seen if min(p) > 250)
    dark = sum(1 for p in seen if max(p) < 90)
    return white > len(seen) // 2 and dark > 6
while time.monotonic() - start < 120 and not drawn():
    time.sleep(0.02)
print(f"{time.monotonic() - start:.2f}")
PY
}

# One snapshot run: seconds to its end.
snapshot_run() {
  local t0
  t0=$(now)
  timeout 600 "$root/tools/wine-run" --prefix="$prefix" "$exe" --snapshot "$(win_path "$scratch/shots")" \
    </dev/null >/dev/null 2>&1
  since "$t0"
}

# One list run: "SHOW_TO_DRAWN START_TO_DRAWN" in seconds.
list_run() {
  local data="$scratch/data" cache="$scratch/cache" t0 show xclip_pid
  rm -rf "$data" "$cache"
  mkdir -p "$data"
  printf '{"keep_all": true}' >"$data/settings.json"
  export CLIPBOARD_MANAGER_DATA_DIR=$(win_path "$data") CLIPBOARD_MANAGER_CACHE_DIR=$(win_path "$cache")
  t0=$(now)
  setsid "$root/tools/wine-run" --prefix="$prefix" "$exe" --background </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do grep -q started "$cache/Logs/app.log" 2>/dev/null && break; sleep 0.1; done
  printf 'Party time \360\237\216\211 tonight' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  xclip_pid=$!
  for _ in $(seq 300); do cat "$data"/*.json 2>/dev/null | grep -qF "Party time" && break; sleep 0.1; done
  kill "$xclip_pid" 2>/dev/null
  post 0x8008 5000
  show=$(seconds_to_list_drawn)
  echo "$show $(since "$t0")"
  post 0x8009 5000
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -- "-$pid" 2>/dev/null
  pid=
}

printf '%-22s %14s %22s %22s\n' "user font" "snapshot (s)" "WM_APP+8→drawn (s)" "start→list drawn (s)"
for font in none cff-subrs.otf colr-cff-layers.otf; do
  rm -f "$user_fonts/cff-subrs.otf" "$user_fonts/colr-cff-layers.otf"
  if [ "$font" != none ]; then
    mkdir -p "$user_fonts"
    cp "$fonts/$font" "$user_fonts/"
  fi
  snapshots=() shows=() starts=()
  for _ in $(seq "$runs"); do
    snapshots+=("$(snapshot_run)")
    read -r show start <<<"$(list_run)"
    shows+=("$show")
    starts+=("$start")
  done
  printf '%-22s %14s %22s %22s\n' "$font" "$(median "${snapshots[@]}")" "$(median "${shows[@]}")" \
    "$(median "${starts[@]}")"
done
