#!/usr/bin/env bash
# Real-host test: Ardour scans the plug-in (the VST3 bundle or the VST2 library), runs it on a
# stereo track in a headless session, saves, and reloads the session with the plug-in's state.
# For VST2 it also records the plug-in's output parameters as automation.
#   ardour_session_test.sh PLUGIN WORKDIR
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
plugin=$1
work=$2
case $plugin in
    *.vst3) kind=VST3 scanner=/usr/lib/ardour7/ardour-vst3-scanner cache_glob='*.v3i' ;;
    *.so) kind=LXVST scanner=/usr/lib/ardour7/ardour-vst-scanner cache_glob='*.v2i' ;;
    *) echo "not a plug-in: $plugin"; exit 2 ;;
esac
if [[ ! -x $scanner ]] || ! command -v ardour7-lua >/dev/null; then
    echo "Ardour 7 is not installed: skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/cache" "$work/config" "$work/home"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/home
# Ardour searches these folders besides its own (VST3) or only these (VST2).
export HOME=$work/home VST3_PATH=$(dirname "$plugin") LXVST_PATH=$(dirname "$plugin")

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$plugin" >"$work/scan.log" 2>&1
# Ardour only trusts a cache entry that is newer than the plug-in.
sleep 1
touch "$XDG_CACHE_HOME"/ardour7/vst/$cache_glob

session=$work/session
lua() { timeout 120 ardour7-lua "$here/ardour_session.lua" "$1" "$session" test "$kind" 2>&1; }
value() { sed -n "s/^$1 //p" <<<"$2"; }
chunk() { sed -n 's|.*<chunk[^>]*>\(.*\)</chunk>.*|\1|p' "$session/test.ardour" | base64 -d; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d < t && -d < t) }'; }

first=$(lua create) || { echo "$first"; echo "creating the session failed"; exit 1; }
echo "$first"
near "$(value GAIN "$first")" -20 0.01 || { echo "gain not taken"; exit 1; }
# The -18 dBFS sine comes out 20 dB lower: the audio went through the plug-in.
near "$(value LEVEL "$first")" -38 1.5 || { echo "level after the plug-in is wrong"; exit 1; }
chunk | grep -a -q -E '<Param name="RMS Gain" val="-(19\.99|20\.00)' ||
    { echo "state chunk lacks the gain"; exit 1; }
if [[ $kind == LXVST ]]; then
    # The RMS level of both channels summed ("SUM") after the gain, as the plug-in wrote it
    # during the roll: the sine's RMS (3 dB below its peak) plus 3 dB for the second channel.
    read -r events level <<<"$(value AUTOMATION "$first")"
    [[ ${events:-0} -gt 1 ]] || { echo "no output parameter reached Ardour's automation"; exit 1; }
    near "$level" -38 1.5 || { echo "the recorded output parameter is wrong"; exit 1; }
fi

# "GUI Scale" is not automatable, so Ardour keeps no value of its own for it: only the
# plug-in's state chunk carries it. Change it in the saved chunk (same length, so every size
# field stays right) and expect the reloaded plug-in to save it again.
original='<Param name="GUI Scale" val="1.000000" />'
changed='<Param name="GUI Scale" val="1.500000" />'
chunk | grep -a -q -F "$original" || { echo "state chunk lacks the GUI scale"; exit 1; }
edited=$(chunk | sed "s|$original|$changed|" | base64 -w0)
sed -i "s|\(<chunk[^>]*>\).*</chunk>|\1$edited</chunk>|" "$session/test.ardour"

second=$(lua reload) || { echo "$second"; echo "reloading the session failed"; exit 1; }
echo "$second"
near "$(value GAIN "$second")" -20 0.01 || { echo "gain lost on reload"; exit 1; }
near "$(value LEVEL "$second")" -38 1.5 || { echo "level after reload is wrong"; exit 1; }
chunk | grep -a -q -F "$changed" || { echo "the reloaded plug-in did not restore its chunk"; exit 1; }
echo "session test passed"
