#!/usr/bin/env bash
# Installs the plug-ins for the current user, without root: the VST3 bundle into ~/.vst3 and the
# VST2 library into ~/.vst, the folders hosts search in the user's home.
#   tools/install-user.sh              builds build-release first, then installs from it
#   tools/install-user.sh BUILD_DIR    installs from a build folder that is already built
# Each plug-in is copied beside its target first and renamed into place once both copies are
# whole, so a failure (a full disk, a folder that cannot be written) leaves the old install as
# it was; it prints one line naming what failed and exits with code 1.
set -euo pipefail
fail() {
    echo "install-user.sh: $1" >&2
    exit 1
}
# The reason at the end of a tool's error ("cp: cannot create ...: No space left on device"),
# also of cmake's, which spans lines and ends with its call stack.
reason() {
    local text=${1%%Call Stack*}
    text=$(tr -s ' \n' '  ' <<<"$text")
    text=${text%" "}
    text=${text##*: }
    echo "${text%.}"
}

[[ -n ${HOME:-} ]] || fail "HOME is empty or unset; it must name your home folder"
[[ -d $HOME ]] || fail "HOME ('$HOME') is not a folder"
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
bundle=Nivolux5nogpu.vst3
library=Nivolux5nogpu.so

# What is left when the script ends early: the stage, the new copies and, between the two
# renames of the bundle, the old bundle, which goes back into place.
stage=
new_bundle=
new_library=
old_bundle=
cleanup() {
    if [[ -n $old_bundle && -e $old_bundle && ! -e $vst3_dir/$bundle ]]; then
        mv -T "$old_bundle" "$vst3_dir/$bundle" || true
    fi
    rm -rf "$stage" "$new_bundle" "$new_library" "$old_bundle"
}
trap cleanup EXIT

# The install rules lay the plug-ins out below a prefix; from there they go to the user's
# folders.
stage=$(mktemp -d)
out=$(cmake --install "$build" --component plugins --prefix "$stage" 2>&1 >/dev/null) ||
    fail "cannot take the plug-ins from '$build': $(reason "$out")"

for dir in "$vst3_dir" "$vst2_dir"; do
    if [[ -e $dir || -L $dir ]]; then
        [[ -d $dir ]] || fail "'$dir' is not a folder"
    else
        out=$(mkdir -p "$dir" 2>&1) || fail "cannot make '$dir': $(reason "$out")"
    fi
done
new_bundle="$vst3_dir/.$bundle.new-$$"
new_library="$vst2_dir/.$library.new-$$"
out=$(cp -R "$stage/lib/vst3/$bundle" "$new_bundle" 2>&1) ||
    fail "cannot write into '$vst3_dir': $(reason "$out")"
out=$(cp "$stage/lib/vst/$library" "$new_library" 2>&1) ||
    fail "cannot write into '$vst2_dir': $(reason "$out")"
# Without the flush a crash after the renames could leave empty files in place.
out=$(sync "$new_bundle/Contents/x86_64-linux/$library" "$new_library" 2>&1) ||
    fail "cannot flush the copies to disk: $(reason "$out")"

# A folder cannot be renamed over another: the old bundle steps aside for the new one.
if [[ -e $vst3_dir/$bundle || -L $vst3_dir/$bundle ]]; then
    old_bundle="$vst3_dir/.$bundle.old-$$"
    out=$(mv -T "$vst3_dir/$bundle" "$old_bundle" 2>&1) ||
        fail "cannot replace '$vst3_dir/$bundle': $(reason "$out")"
fi
out=$(mv -T "$new_bundle" "$vst3_dir/$bundle" 2>&1) ||
    fail "cannot replace '$vst3_dir/$bundle': $(reason "$out")"
if ! out=$(mv -T -f "$new_library" "$vst2_dir/$library" 2>&1); then
    # The old bundle goes back, so both plug-ins stay as they were.
    mv -T "$vst3_dir/$bundle" "$new_bundle" || true
    fail "cannot replace '$vst2_dir/$library': $(reason "$out")"
fi
echo "installed $vst3_dir/$bundle and $vst2_dir/$library"
