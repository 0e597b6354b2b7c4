#!/usr/bin/env bash
# Prints the engine's figures: an optimised native build, then the Windows release build under Wine.
# The picture path's stages are printed beside the stb codecs the engine used before.
#   tools/bench.sh [NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]]     (default build/bench and build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native=${1:-build/bench}
windows=${2:-build/windows}
tools/deps.sh
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target engine_bench history_bench
echo "== native"
"$native/core/bench/engine_bench"
"$native/core/bench/history_bench"
cmake --preset windows -B "$windows" >/dev/null
cmake --build "$windows" -j "$(nproc)" --target engine_bench
echo "== Windows build under Wine"
windows=$(cd "$windows" && pwd)
tools/wine-run --prefix="$windows/wine-prefix" "$windows/core/bench/engine_bench.exe"
