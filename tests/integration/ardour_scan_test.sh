#!/usr/bin/env bash
# Real-host test: Ardour's scanner loads the plug-in (the VST3 bundle or the VST2 library) and
# lists one plug-in with our identity. Any error or warning in the scanner's log fails the test.
#   ardour_scan_test.sh PLUGIN WORKDIR
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
plugin=$1
work=$2
case $plugin in
    *.vst3) scanner=/usr/lib/ardour7/ardour-vst3-scanner cache_glob='*.v3i' ;;
    *.so) scanner=/usr/lib/ardour7/ardour-vst-scanner cache_glob='*.v2i' ;;
    *) echo "not a plug-in: $plugin"; exit 2 ;;
esac
if [[ ! -x $scanner ]]; then
    echo "Ardour 7 is not installed: skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/cache" "$work/config" "$work/home"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/home
export HOME=$work/home

status=0
log=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -v -f "$plugin" 2>&1) || status=$?
echo "$log"
fail() { echo "FAILED: $1"; exit 1; }
[[ $status -eq 0 ]] || fail "scanner exited with $status"
if grep -q -i -E '^\[(Error|Warning)\]' <<<"$log"; then fail "scanner reported a problem"; fi
[[ $(grep -c '^\[Info\]: Found Plugin:' <<<"$log") -eq 1 ]] || fail "not exactly one plug-in"

# The VST2 scanner exits 0 even for a file it cannot load: the cache entry is the proof.
cache=$(ls "$XDG_CACHE_HOME"/ardour7/vst/$cache_glob) || fail "no cache entry"
case $plugin in
    *.vst3)
        grep -q "^\[Info\]: Found Plugin: Nivolux5nogpu$" <<<"$log" || fail "plug-in name"
        grep -q "^\[Info\]: FactoryInfo: 'Velmorra'" <<<"$log" || fail "factory vendor"
        info=$(grep '<VST3Info' "$cache")
        fields=('uid="F2AEE70D00DE4F4E56784B6556783736"' 'name="Nivolux5nogpu"' 'vendor="Velmorra"'
                'category="Fx|Analyzer"' 'version="5.2.13"' 'n_inputs="6"' 'n_outputs="6"')
        ;;
    *.so)
        # The scanner prints the id's bytes in memory order: 'Vx76' reads '67xV'.
        grep -q "^\[Info\]: Found Plugin: '67xV' Nivolux5nogpu$" <<<"$log" || fail "plug-in id and name"
        info=$(grep '<VST2Info' "$cache")
        fields=('id="1450719030"' 'name="Nivolux5nogpu"' 'creator="Velmorra"' 'category="Analyser"'
                'n_inputs="6"' 'n_outputs="6"' 'n_midi_inputs="0"' 'is_instrument="0"'
                'can_process_replace="1"' 'has_editor="1"')
        ;;
esac
for field in "${fields[@]}"; do
    grep -q -F "$field" <<<"$info" || fail "cache entry lacks $field"
done
echo "scan test passed"
