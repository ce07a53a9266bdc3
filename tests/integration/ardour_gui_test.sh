#!/usr/bin/env bash
# Real-host test: Ardour 7's GUI, on an X server of its own, opens the plug-in's own editor in
# its plug-in window; a click on the "Sync" switch must reach the parameters Ardour saves.
#   ardour_gui_test.sh FORMAT PLUGIN WORKDIR TOOLS
# FORMAT is vst3 or vst2; TOOLS is the shared tools folder. Exits 77 (skipped) when the
# gui-host tool, Ardour's GUI or the X tools it needs are not installed.
set -euo pipefail
format=$1
plugin=$2
work=$3
script=$4/gui-host/open-editor.sh
skip() {
    echo "$1: skipped"
    exit 77
}
[[ -x $script ]] || skip "the gui-host tool is not there"
command -v ardour >/dev/null || command -v ardour7 >/dev/null || skip "Ardour's GUI is not installed"
for tool in ardour7-lua Xvfb xdotool xwininfo import compare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
type=vst3
[[ $format == vst2 ]] && type=lxvst

rm -rf "$work"
mkdir -p "$work/data"
# The editor's "Sync" switch sits at (53, 69) of the editor.
if ! out=$(XDG_DATA_HOME=$work/data PLUGIN_PATH=$plugin PLUGIN_TYPE=$type \
    PLUGIN_NAME=Nivolux5nogpu OUT_PNG=$work/ardour.png OUT_EDITOR_PNG=$work/editor.png \
    CLICK=53,69 timeout 300 "$script"); then
    echo "$out"
    echo "the editor did not open and draw inside Ardour"
    exit 1
fi
echo "$out"
grep -q '^editor_window: .*IPlugWndClass' <<<"$out" || { echo "not our editor window"; exit 1; }
grep -q '^editor_drawn: yes' <<<"$out" || { echo "the editor did not draw"; exit 1; }
grep '^saved_parameters:' <<<"$out" | grep -q -E '(: |; )Sync=1(;|$)' ||
    { echo "the click on Sync did not reach the saved parameters"; exit 1; }
echo "gui test passed"
