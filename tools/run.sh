#!/usr/bin/env bash
# Installs what is missing, builds the Windows program (the release build we ship, without symbols
# or debug sections) and starts it under Wine on the current display (a private Xvfb when there is
# none). Arguments are passed to the program, whose console output (--version, --self-test) is all
# that goes to standard output. The program runs in the prefix build/windows/wine-prefix, whatever
# WINEPREFIX says: wine-run sets the prefix up (fonts, registry values) as the tests need it, which
# no one's own Wine prefix should get.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/deps.sh
cmake --preset windows >/dev/null
cmake --build build/windows -j "$(nproc)" --target tavrin_exe >&2
exec tools/wine-run --prefix="$root/build/windows/wine-prefix" "$root/build/windows/bin/Tavrin Clipboard Manager.exe" "$@"
