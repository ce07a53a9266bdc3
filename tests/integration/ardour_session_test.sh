#!/usr/bin/env bash
# Real-host test: Ardour scans the bundle, runs it on a stereo track in a headless session,
# saves, and reloads the session with the plug-in's state.
#   ardour_session_test.sh BUNDLE WORKDIR
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
bundle=$1
work=$2
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ! -x $scanner ]] || ! command -v ardour7-lua >/dev/null; then
    echo "Ardour 7 is not installed: skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/cache" "$work/config" "$work/home"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/home
export HOME=$work/home VST3_PATH=$(dirname "$bundle")

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$bundle" >"$work/scan.log" 2>&1
# Ardour only trusts a cache entry that is newer than the plug-in.
sleep 1
touch "$XDG_CACHE_HOME"/ardour7/vst/*.v3i

session=$work/session
lua() { timeout 120 ardour7-lua "$here/ardour_session.lua" "$@" "$session" test 2>&1; }
value() { sed -n "s/^$1 //p" <<<"$2"; }
chunk() { sed -n 's|.*<chunk>\(.*\)</chunk>.*|\1|p' "$session/test.ardour" | base64 -d; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d < t && -d < t) }'; }

first=$(lua create) || { echo "$first"; echo "creating the session failed"; exit 1; }
echo "$first"
near "$(value GAIN "$first")" -20 0.01 || { echo "gain not taken"; exit 1; }
# The -18 dBFS sine comes out 20 dB lower: the audio went through the plug-in.
near "$(value LEVEL "$first")" -38 1.5 || { echo "level after the plug-in is wrong"; exit 1; }
chunk | grep -a -q '<Param name="RMS Gain" val="-19.99' || { echo "state chunk lacks the gain"; exit 1; }

# "GUI Scale" is not automatable, so Ardour keeps no value of its own for it: only the
# plug-in's state chunk carries it. Change it in the saved chunk (same length, so every size
# field stays right) and expect the reloaded plug-in to save it again.
original='<Param name="GUI Scale" val="1.000000" />'
changed='<Param name="GUI Scale" val="1.500000" />'
chunk | grep -a -q -F "$original" || { echo "state chunk lacks the GUI scale"; exit 1; }
edited=$(chunk | sed "s|$original|$changed|" | base64 -w0)
sed -i "s|<chunk>.*</chunk>|<chunk>$edited</chunk>|" "$session/test.ardour"

second=$(lua reload) || { echo "$second"; echo "reloading the session failed"; exit 1; }
echo "$second"
near "$(value GAIN "$second")" -20 0.01 || { echo "gain lost on reload"; exit 1; }
near "$(value LEVEL "$second")" -38 1.5 || { echo "level after reload is wrong"; exit 1; }
chunk | grep -a -q -F "$changed" || { echo "the reloaded plug-in did not restore its chunk"; exit 1; }
echo "session test passed"
