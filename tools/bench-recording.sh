#!/usr/bin/env bash
# Prints the recorder's conversion throughput from an optimised native build (no sanitizers).
#   tools/bench-recording.sh [NATIVE_BUILD_DIR]     (default build/bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native=${1:-build/bench}
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target nv12_bench
echo "== BGRA to NV12, native"
"$native/app/nv12_bench"
