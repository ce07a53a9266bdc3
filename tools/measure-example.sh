#!/usr/bin/env bash
# Builds the plug-in and the nivolux host, then measures the example file through the VST3 bundle.
#   tools/measure-example.sh [FILE] [nivolux options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target nivolux
file=${1:-$root/examples/tone-1k-23dbfs.flac}
shift || true
if [ $# -eq 0 ]; then
    set -- --type ebu
fi
"$build/host/nivolux" measure "$file" "$@"
