#!/usr/bin/env bash
# The first start on the user's own data folder writes the Run value once; later starts leave the
# registry alone, even after the value was removed. (Uses the build's private Wine prefix.)
set -u
source "$(dirname "$0")/lib.sh"
begin_script

unset CLIPBOARD_MANAGER_DATA_DIR CLIPBOARD_MANAGER_FIXTURE
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# What reg.exe says on its error stream is kept in the scratch folder's reg.log (shown on failure).
reg() {
  echo "reg $*" >>"$scratch/reg.log"
  WINEPREFIX=$PREFIX WINEDEBUG=-all wine reg "$@" 2>>"$scratch/reg.log" | tr -d '\r'
  local rc=${PIPESTATUS[0]}
  echo "  exit code $rc" >>"$scratch/reg.log"
  return "$rc"
}
run_value() { reg query "$run_key" /v "Tavrin Clipboard Manager" | grep -F "Tavrin Clipboard Manager" | grep REG_SZ; }

data_win=$(post_message --data-dir)
data=$PREFIX/drive_c/${data_win#C:\\}
data=${data//\\//}
expect_true "default data folder inside the prefix" test -d "$data"
rm -f "$data/windows-settings.json"
reg delete "$run_key" /v "Tavrin Clipboard Manager" /f >/dev/null

for round in first second; do
  start_bg
  expect_true "$round start writes the started line" \
    wait_for_count "$app_log" "started 1.0.2 (202612100745)" "$([ $round = first ] && echo 1 || echo 2)" 45
  if [ $round = first ]; then
    value=$(run_value)
    expect_true "Run value written" test -n "$value"
    expect_true "Run value starts in the background" grep -qF -- '.exe" --background' <<<"$value"
    expect_true "login_set_up saved" grep -q '"login_set_up": true' "$data/windows-settings.json"
    reg delete "$run_key" /v "Tavrin Clipboard Manager" /f >/dev/null
    expect_eq "reg delete's exit code" 0 "$?"
    # So a value found at the second start is known to be the program's, not a delete that failed.
    expect_eq "Run value removed before the second start" "" "$(run_value)"
  else
    expect_eq "Run value not written again" "" "$(run_value)"
  fi
  post_message 0x8009 5000 >/dev/null
  wait_pid_for "$last_pid" 20
  expect_eq "$round start's exit code after Quit" 0 "$?"
done
finish
