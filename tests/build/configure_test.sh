#!/usr/bin/env bash
# A source tree that lacks a subsystem folder or a target a subsystem needs does not configure:
# the configure step fails with a line naming what is missing, never a build without it.
#   configure_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/nivolux-configure-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $1"; exit 1; }

# Each case: what to take away (a folder, or "FILE:LINE" for a line of a file), and the text the
# configure step must print.
cases=(
    "vst2|the subsystem folder vst2/ or its CMakeLists.txt is missing"
    "host|the subsystem folder host/ or its CMakeLists.txt is missing"
    "core/CMakeLists.txt:nivolux_add_core(nivolux_core_vst2 VST2)|vst2/ needs the target nivolux_core_vst2, which no subsystem defined"
    "core/CMakeLists.txt:nivolux_add_core(nivolux_core_vst3 VST3)|vst3/ needs the target nivolux_core_vst3, which no subsystem defined"
)
for c in "${cases[@]}"; do
    remove=${c%%|*}
    expected=${c#*|}
    tree=$work/tree
    rm -rf "$tree"
    mkdir -p "$tree"
    tar -C "$source" --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
    if [[ $remove == *:* ]]; then
        file=$tree/${remove%%:*}
        line=${remove#*:}
        grep -qxF "$line" "$file" || fail "'$line' is not in ${remove%%:*}"
        grep -vxF "$line" "$file" >"$file.new" && mv "$file.new" "$file"
    else
        rm -rf "${tree:?}/$remove"
    fi
    status=0
    log=$(cmake -S "$tree" -B "$tree/build" -DNIVOLUX_BUILD_TESTS=OFF -DNIVOLUX_BUILD_BENCH=OFF \
        -DNIVOLUX_BUILD_FUZZ=OFF 2>&1) || status=$?
    [[ $status -ne 0 ]] || { echo "$log"; fail "configured without $remove"; }
    grep -qF "$expected" <<<"$log" || { echo "$log"; fail "no line naming what lacks $remove"; }
done
echo "configure test passed"
