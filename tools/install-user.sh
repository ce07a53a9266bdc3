#!/usr/bin/env bash
# Installs the plug-ins for the current user, without root: the VST3 bundle into ~/.vst3 and the
# VST2 library into ~/.vst, the folders hosts search in the user's home.
#   tools/install-user.sh              builds build-release first, then installs from it
#   tools/install-user.sh BUILD_DIR    installs from a build folder that is already built
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
    build=$1
else
    build="$root/build-release"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j "$(nproc)" --target nivolux_vst3_module nivolux_vst2_module
fi
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"

# The install rules lay the plug-ins out below a prefix; from there they go to the user's
# folders, each replacing an earlier copy whole.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --component plugins --prefix "$stage" >/dev/null
mkdir -p "$vst3_dir" "$vst2_dir"
rm -rf "$vst3_dir/Nivolux5nogpu.vst3"
cp -R "$stage/lib/vst3/Nivolux5nogpu.vst3" "$vst3_dir/"
cp "$stage/lib/vst/Nivolux5nogpu.so" "$vst2_dir/Nivolux5nogpu.so.new"
mv -f "$vst2_dir/Nivolux5nogpu.so.new" "$vst2_dir/Nivolux5nogpu.so"
echo "installed $vst3_dir/Nivolux5nogpu.vst3 and $vst2_dir/Nivolux5nogpu.so"
