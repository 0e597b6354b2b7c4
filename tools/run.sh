#!/usr/bin/env bash
# Installs what is missing, builds the Windows program (the release build we ship, without symbols
# or debug sections) and starts it under Wine on the current display (a private Xvfb when there is
# none). Arguments are passed to the program, whose console output (--version, --self-test) is all
# that goes to standard output. The program runs in the prefix
# ${XDG_DATA_HOME:-~/.local/share}/tavrin-clipboard-manager/wine-prefix, whatever WINEPREFIX says:
# wine-run sets the prefix up (fonts, registry values) as the tests need it, which no one's own Wine
# prefix should get. It lies outside build/, so a clean build leaves the user's history alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/deps.sh
cmake --preset windows >/dev/null
cmake --build build/windows -j "$(nproc)" --target tavrin_exe >&2

data_home=${XDG_DATA_HOME:-}
case $data_home in
  /*) ;;
  *) data_home=$HOME/.local/share ;;  # a relative one is ignored, as XDG says
esac
prefix=$data_home/tavrin-clipboard-manager/wine-prefix

# The program ran in build/windows/wine-prefix before: what it kept there (history, settings, logs)
# is copied into a prefix made anew, once; the old prefix is left as it was.
if [ ! -f "$prefix/.tavrin-ready" ]; then
  tools/wine-run --prefix="$prefix" --init >&2
  old=$root/build/windows/wine-prefix/drive_c/users/$(id -un)/AppData
  new=$prefix/drive_c/users/$(id -un)/AppData
  for folder in "Roaming/Tavrin/Clipboard Manager" "Local/Tavrin/Clipboard Manager"; do
    if [ -d "$old/$folder" ] && [ ! -e "$new/$folder" ]; then
      mkdir -p "$(dirname "$new/$folder")"
      cp -a "$old/$folder" "$new/$folder"
      echo "run.sh: copied $old/$folder to $new/$folder" >&2
    fi
  done
fi
exec tools/wine-run --prefix="$prefix" "$root/build/windows/bin/Tavrin Clipboard Manager.exe" "$@"
