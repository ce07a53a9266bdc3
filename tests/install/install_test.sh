#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there, that the installed
# nivolux measures through the installed plug-ins, and that the per-user install puts them into
# ~/.vst3 and ~/.vst; with `scan`, only the per-user install, where Ardour's scanners must find
# the plug-ins (skipped, with the suite's skip code 77, when they cannot run).
#   install_test.sh BUILD_DIR SOURCE_DIR WORKDIR SANITIZED(0|1) [scan]
set -euo pipefail
build=$1
source=$2
work=$3
sanitized=$4
part=${5:-tree}
fail() { echo "FAILED: $1"; exit 1; }
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
export XDG_DATA_HOME=$work/data
prefix=$work/prefix
scanners=/usr/lib/ardour7

if [[ $part == scan ]]; then
    # A sanitized plug-in cannot load in an unsanitized host.
    if [[ $sanitized == 1 || ! -x $scanners/ardour-vst3-scanner ]]; then
        echo "Ardour's scanners not run (a sanitized build, or no Ardour 7): skipped"
        exit 77
    fi
    export HOME=$work/home
    mkdir -p "$HOME"
    "$source/tools/install-user.sh" "$build" >/dev/null
    mkdir -p "$work/cache" "$work/config"
    export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
    for plugin in "$HOME/.vst3/Nivolux5nogpu.vst3:ardour-vst3-scanner" \
                  "$HOME/.vst/Nivolux5nogpu.so:ardour-vst-scanner"; do
        log=$(LD_LIBRARY_PATH=$scanners timeout 60 "$scanners/${plugin##*:}" -v -f "${plugin%:*}" 2>&1) ||
            { echo "$log"; fail "${plugin##*:} failed"; }
        grep -q -E "^\[Info\]: Found Plugin: ('67xV' )?Nivolux5nogpu$" <<<"$log" ||
            { echo "$log"; fail "${plugin##*:} did not find the plug-in in ${plugin%:*}"; }
    done
    echo "Ardour's scanners find the plug-ins of the per-user install"
    exit 0
fi

cmake --install "$build" --prefix "$prefix" >/dev/null
expected='./bin/nivolux
./lib/vst/Nivolux5nogpu.so
./lib/vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so
./share/doc/nivolux5nogpu/LICENSE-DSEG.txt
./share/doc/nivolux5nogpu/LICENSE-DejaVu.txt
./share/doc/nivolux5nogpu/LICENSE-Roboto.txt'
tree=$(cd "$prefix" && find . -not -type d | LC_ALL=C sort)
[[ $tree == "$expected" ]] || { echo "$tree"; fail "the installed tree is not exactly the deliverables"; }
[[ -x $prefix/bin/nivolux ]] || fail "nivolux is not executable"

# The installed nivolux measures through the installed bundle and the installed library alike,
# and takes the bundle installed beside it by default.
example=$source/examples/tone-1k-23dbfs.flac
bundle=$("$prefix/bin/nivolux" measure "$example" --type ebu --json \
    --plugin "$prefix/lib/vst3/Nivolux5nogpu.vst3") || fail "measuring through the bundle"
library=$("$prefix/bin/nivolux" measure "$example" --type ebu --json \
    --plugin "$prefix/lib/vst/Nivolux5nogpu.so") || fail "measuring through the library"
grep -q '"OUT:EBU IL": -23' <<<"$bundle" || { echo "$bundle"; fail "unexpected loudness"; }
[[ $library == "$bundle" ]] || { echo "$bundle"; echo "$library"; fail "the formats differ"; }
cp -R "$prefix" "$work/broken"
echo "not a plug-in" >"$work/broken/lib/vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so"
status=0
message=$("$work/broken/bin/nivolux" info 2>&1 >/dev/null) || status=$?
[[ $status -eq 2 && $message == *"$work/broken/lib/vst3/"* ]] ||
    { echo "$message"; fail "the installed nivolux does not default to the bundle beside it"; }
# Without that bundle it names the one missing, and never takes the bundle of the build tree.
rm -rf "$work/broken/lib/vst3/Nivolux5nogpu.vst3"
status=0
message=$("$work/broken/bin/nivolux" info 2>&1 >/dev/null) || status=$?
[[ $status -eq 2 && $message == "nivolux: the bundle installed with nivolux is missing: '$work/broken/lib/vst3/Nivolux5nogpu.vst3' (install it again, or name a plug-in with --plugin)" ]] ||
    { echo "$message"; fail "the installed nivolux does not name its missing bundle"; }

# Per user, twice: the second run replaces the first.
export HOME=$work/home
mkdir -p "$HOME"
"$source/tools/install-user.sh" "$build" >/dev/null
"$source/tools/install-user.sh" "$build" >/dev/null
user_tree=$(cd "$HOME" && find . -not -type d | LC_ALL=C sort)
[[ $user_tree == './.vst/Nivolux5nogpu.so
./.vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so' ]] ||
    { echo "$user_tree"; fail "the per-user install"; }

echo "install test passed"
