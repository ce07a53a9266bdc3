#!/usr/bin/env bash
# Real-host test: Ardour's VST3 scanner loads the bundle and lists one plug-in with our
# identity. Any error or warning in the scanner's log fails the test.
#   ardour_scan_test.sh BUNDLE WORKDIR
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
bundle=$1
work=$2
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ! -x $scanner ]]; then
    echo "Ardour 7 is not installed: skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/cache" "$work/config" "$work/home"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/home
export HOME=$work/home

status=0
log=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -v -f "$bundle" 2>&1) || status=$?
echo "$log"
fail() { echo "FAILED: $1"; exit 1; }
[[ $status -eq 0 ]] || fail "scanner exited with $status"
if grep -q -E '^\[(Error|Warning)\]' <<<"$log"; then fail "scanner reported a problem"; fi
[[ $(grep -c '^\[Info\]: Found Plugin:' <<<"$log") -eq 1 ]] || fail "not exactly one plug-in"
grep -q "^\[Info\]: Found Plugin: Nivolux5nogpu$" <<<"$log" || fail "plug-in name"
grep -q "^\[Info\]: FactoryInfo: 'Velmorra'" <<<"$log" || fail "factory vendor"

cache=$(ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i)
info=$(grep '<VST3Info' "$cache")
for field in 'uid="F2AEE70D00DE4F4E56784B6556783736"' 'name="Nivolux5nogpu"' 'vendor="Velmorra"' \
             'category="Fx|Analyzer"' 'version="5.2.13"' 'n_inputs="2"' 'n_outputs="2"'; do
    grep -q -F "$field" <<<"$info" || fail "cache entry lacks $field"
done
echo "scan test passed"
