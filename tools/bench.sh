#!/usr/bin/env bash
# Prints the engine's figures: an optimised native build, then the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench -j "$(nproc)" --target engine_bench history_bench
echo "== native"
build/bench/core/bench/engine_bench
build/bench/core/bench/history_bench
cmake --preset windows >/dev/null
cmake --build build/windows -j "$(nproc)" --target engine_bench
echo "== Windows build under Wine"
tools/wine-run --prefix="$root/build/windows/wine-prefix" build/windows/core/bench/engine_bench.exe
