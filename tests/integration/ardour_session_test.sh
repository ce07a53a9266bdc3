#!/usr/bin/env bash
# Real-host test: Ardour scans the plug-in (the VST3 bundle or the VST2 library), runs it on a
# stereo track in a headless session, saves, and reloads the session with the plug-in's state.
# For VST2 it also records the plug-in's output parameters as automation. With EBUR128_MEASURE
# (libebur128 measuring a file) a second session plays a 5.1 file on a six-channel track and its
# front pair on a stereo track, and each plug-in must read the file's loudness.
#   ardour_session_test.sh PLUGIN WORKDIR [EBUR128_MEASURE]
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail
plugin=$1
work=$2
measure=${3:-}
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
lua() { timeout 120 ardour7-lua "$here/ardour_session.lua" "$1" "${2:-$session}" test "$kind" ${3:-} 2>&1; }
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
# Only the left channel measured: it carries the gain, the right one passes unchanged.
read -r in_left in_right out_left out_right <<<"$(value CHANNELS "$second")"
near "$out_left" "$(awk -v l="$in_left" 'BEGIN { print l - 20 }')" 0.1 ||
    { echo "the measured channel lost its gain"; exit 1; }
near "$out_right" "$in_right" 0.05 || { echo "the channel that is not measured was lost"; exit 1; }

if [[ ! -x $measure ]] || ! command -v sox >/dev/null; then
    echo "no libebur128 measuring tool or no sox: the 5.1 session is skipped"
    echo "session test passed"
    exit 0
fi
# Tones of different levels on every channel (the loud LFE must not count), between half
# seconds of silence: the plug-in measures from the silence before the file to the silence
# after it, so libebur128 sees the same blocks where the tones begin and end.
seconds=4.5
sox -n -r 48000 -b 24 -c 6 "$work/surround.wav" synth 3.5 sine 440 sine 550 sine 660 \
    sine 60 sine 770 sine 880 remix 1v0.1 2v0.07 3v0.08 4v0.5 5v0.05 6v0.04 pad 0.5 0.5
sox "$work/surround.wav" "$work/stereo.wav" remix 1 2
reference() { "$measure" "$1" | sed -n 's/^{"I": \([-0-9.]*\),.*/\1/p'; }
expected_surround=$(reference "$work/surround.wav")
expected_stereo=$(reference "$work/stereo.wav")

# Ardour imports only through its editor: the file goes into the session's audio folder, one
# mono source per channel as Ardour records them, and a region of all of them into the track's
# playlist.
add_region() { # SESSION_FOLDER TRACK FILE
    local folder=$1 track=$2 file=$3 audio channels length sources="" refs="" k id
    audio=$(echo "$folder"/interchange/*/audiofiles)
    channels=$(soxi -c "$file")
    length=$(($(soxi -s "$file") * 282240000 / $(soxi -r "$file"))) # Ardour's time units
    for ((k = 0; k < channels; k++)); do
        id=$((900000 + 10 * ${#track} + k))
        sox "$file" "$audio/$track-$k.wav" remix $((k + 1))
        sources+="<Source name=\"$track-$k.wav\" type=\"audio\" flags=\"\" id=\"$id\""
        sources+=" natural-position=\"a0\" channel=\"0\" origin=\"\" gain=\"1\"/>"
        refs+=" source-$k=\"$id\" master-source-$k=\"$id\""
    done
    local region="<Region name=\"$track\" muted=\"0\" opaque=\"1\" locked=\"0\" whole-file=\"0\""
    region+=" start=\"a0\" length=\"a$length@a0\" sync-position=\"a0\" layering-index=\"0\""
    region+=" scale-amplitude=\"1\" id=\"$((id + 100))\" type=\"audio\"$refs channels=\"$channels\"/>"
    sed -i -e "s|<Sources/>|<Sources></Sources>|" -e "s|</Sources>|$sources</Sources>|" \
        -e "s|\(<Playlist [^>]* name=\"$track\" [^>]*\)/>|\1>$region</Playlist>|" \
        "$folder/test.ardour"
}

surround=$work/surround
made=$(lua surround "$surround") || { echo "$made"; echo "creating the 5.1 session failed"; exit 1; }
add_region "$surround" Surround "$work/surround.wav"
add_region "$surround" Stereo "$work/stereo.wav"
played=$(lua play "$surround" $seconds) || { echo "$played"; echo "playing the 5.1 session failed"; exit 1; }
echo "$played"
echo "libebur128: 5.1 $expected_surround LUFS, stereo $expected_stereo LUFS"
[[ $(value INSTANCES "$played") == "1 1" ]] || { echo "Ardour runs more than one copy per track"; exit 1; }
read -r got_surround got_stereo <<<"$(value LOUDNESS "$played")"
near "$got_surround" "$expected_surround" 0.1 || { echo "the 5.1 track is not measured whole"; exit 1; }
near "$got_stereo" "$expected_stereo" 0.1 || { echo "the stereo track reads wrong"; exit 1; }
echo "session test passed"
