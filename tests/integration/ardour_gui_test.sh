#!/usr/bin/env bash
# Real-host test: Ardour 7's GUI, on an X server of its own, opens the plug-in's own editor in
# its plug-in window; a click on the "Sync" switch must reach the parameters Ardour saves.
#   ardour_gui_test.sh FORMAT PLUGIN WORKDIR TOOLS
# FORMAT is vst3 or vst2; TOOLS is the shared tools folder. Exits 77 (skipped) when the
# gui-host tool, Ardour's GUI or the X tools it needs are not installed.
set -euo pipefail
source "$(dirname "$0")/gui_host_setup.sh"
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
