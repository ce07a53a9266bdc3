#!/usr/bin/env bash
# Real-host test: the preset arrows of the plug-in's editor clicked again and again inside
# Ardour 7's GUI, on an X server of its own, with the transport rolling; Ardour must then still
# save on Ctrl+S and quit on Ctrl+Q. Ardour waits for its processing inside the calls a preset
# recall makes into it, while its processing calls the plug-in: a plug-in that holds a lock
# there freezes the whole host.
#   ardour_preset_arrows_test.sh FORMAT PLUGIN WORKDIR TOOLS [CLICKS]
# FORMAT is vst3 or vst2; TOOLS is the shared tools folder; CLICKS defaults to 20. Exits 77
# (skipped) when the tools, Ardour's GUI or the X tools it needs are not installed.
set -euo pipefail
source "$(dirname "$0")/gui_host_setup.sh"
plugin=$(cd "$(dirname "$plugin")" && pwd)/$(basename "$plugin")
clicks=${5:-20}
[[ -x $tools/ardour/scan.sh && -f $tools/gui-host/prep-session.lua ]] ||
    skip "the shared Ardour tools are not there"
mkdir -p "$work/cache" "$work/config/ardour7" "$work/data"
xvfb_pid=
gui_pid=
cleanup() {
    [[ -n $gui_pid ]] && kill -KILL -- "-$gui_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
    echo "FAILED: $1"
    [[ -f $work/host.log ]] && tail -n 20 "$work/host.log"
    exit 1
}

# The plug-in in Ardour's private cache, and a session with it on a stereo track.
"$tools/ardour/scan.sh" "$plugin" "$work/cache" >"$work/scan.log" 2>&1 || fail "scan"
# Ardour takes a cache entry only when it is newer than the plug-in, which may have been built in
# the same second.
find "$work/cache" -type f -exec touch -d "@$(($(date +%s) + 1))" {} +
if [[ $type == vst3 ]]; then export VST3_PATH=$(dirname "$plugin"); else export LXVST_PATH=$(dirname "$plugin"); fi
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
SESSION_DIR=$work/session PLUGIN_TYPE=$type PLUGIN_NAME=Nivolux5nogpu TRACK_NAME=Arrows \
    timeout -k 5 120 ardour7-lua "$tools/gui-host/prep-session.lua" </dev/null >"$work/prep.log" 2>&1
grep -q '^PREP ok$' "$work/prep.log" || fail "session: $(cat "$work/prep.log")"
route=$(sed -n 's/^PREP route_id=//p' "$work/prep.log")
proc=$(sed -n 's/^PREP processor_id=//p' "$work/prep.log")
session=$work/session/session.ardour
# The plug-in's window is saved as open (Ardour opens it with the session), without engine
# hints (no question about a changed device).
window="<Window name=\"P-$route-$proc\" visible=\"1\" x-off=\"20\" y-off=\"20\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>"
awk -v w="$window" '/<\/Session>/ { print "  <Extra><UI>" w "</UI></Extra>" } !/<EngineHints / { print }' \
    "$session" >"$session.new" && mv "$session.new" "$session"

# A configuration that asks nothing: no first run, the dummy backend, autostart.
touch "$work/config/ardour7/.a7"
cat >"$work/config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
  </Config>
  <Extra><AudioMIDISetup><EngineStates>
    <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="No MIDI I/O" lru="$(date +%s)"><MIDIDevices/></State>
  </EngineStates></AudioMIDISetup></Extra>
</Ardour>
EOF

# With 256 clients the bits of a window id from bit 21 up name the X client that made it.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -maxclients 256 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d ' \n' <"$work/display")"
setsid "$gui" -n -a "$session" </dev/null >"$work/host.log" 2>&1 &
gui_pid=$!

# The plug-in's editor: the first mapped window inside Ardour's plug-in window that another X
# client made (for VST2, the plug-in's window inside Ardour's embedding window).
top_window() { xwininfo -root -children 2>/dev/null | awk -v t="$1" 'index($0, t) { print $1; exit }'; }
foreign() {
    local parent=$1 id
    for id in $(xwininfo -children -id "$parent" 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
        if (((id >> 21) != (parent >> 21))) &&
            xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            echo "$id"
            return
        fi
    done
}
editor=
for _ in $(seq 300); do
    kill -0 "$gui_pid" 2>/dev/null || fail "Ardour exited before its plug-in window came up"
    host=$(top_window '"Arrows: ')
    if [[ -n $host ]]; then
        for id in $(xwininfo -tree -id "$host" 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
            if (((id >> 21) != (host >> 21))); then
                editor=$id
                inner=$(foreign "$editor")
                [[ -n $inner ]] && editor=$inner
                break
            fi
        done
    fi
    [[ -n $editor ]] && xwininfo -id "$editor" | grep -q IsViewable && break
    editor=
    sleep 0.2
done
[[ -n $editor ]] || fail "no editor inside Ardour's plug-in window"
read -r ex ey < <(xwininfo -id "$editor" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')
main=$(top_window ' - Ardour": ("ardour_ardour"')
[[ -n $main ]] || fail "Ardour's main window not found"

# The transport rolls (space in the main window): its clock then moves.
xdotool windowfocus --sync "$main" key space
sleep 1
import -silent -window "$main" "$work/main1.png"
sleep 1
import -silent -window "$main" "$work/main2.png"
moved=$(compare -metric AE "$work/main1.png" "$work/main2.png" null: 2>&1 | awk '{ print $1 }') || true
[[ ${moved:-0} -gt 0 ]] || fail "the transport does not roll"

# Up the factory presets with the right arrow and down with the left one, 20 at a time, so
# that every click recalls a preset.
start=$(date +%s.%N)
for ((i = 0; i < clicks; i++)); do
    if (((i / 20) % 2 == 0)); then x=460; else x=430; fi
    xdotool mousemove $((ex + x)) $((ey + 15)) click 1
    sleep 0.1
    kill -0 "$gui_pid" 2>/dev/null || fail "Ardour exited after $i clicks"
done
clicked=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
import -silent -window "$host" "$work/after-clicks.png"

# Ardour still answers: Ctrl+S saves the session, Ctrl+Q ends it with status 0.
saved_before=$(stat -c %Y.%y "$session")
xdotool mousemove 2 2 windowfocus --sync "$main" key ctrl+s
for _ in $(seq 100); do [[ $(stat -c %Y.%y "$session") != "$saved_before" ]] && break; sleep 0.1; done
[[ $(stat -c %Y.%y "$session") != "$saved_before" ]] || fail "Ardour did not save on Ctrl+S after $clicks clicks"
xdotool windowfocus --sync "$main" key ctrl+q
for _ in $(seq 200); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$gui_pid" 2>/dev/null && fail "Ardour did not quit on Ctrl+Q after $clicks clicks"
status=0
wait "$gui_pid" || status=$?
gui_pid=
[[ $status -eq 0 ]] || fail "Ardour exited with status $status"
echo "clicks: $clicks in $clicked s with the transport rolling; saved and quit (status 0)"
echo "preset arrows test passed"
