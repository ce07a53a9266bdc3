# shellcheck shell=bash
# Sourced by the real-host tests that open the editor inside Ardour's GUI through the gui-host
# tool, with their arguments FORMAT PLUGIN WORKDIR TOOLS (FORMAT vst3 or vst2, TOOLS the shared
# tools folder). Sets format, plugin, work (made empty), tools, script (the tool), gui (Ardour's
# GUI program) and type (the tool's plug-in type, vst3 or lxvst); exits 77 (skipped) when the
# tool, Ardour's GUI or an X tool it needs (or one named in extra_tools) is not installed.
format=$1
plugin=$2
work=$3
tools=$4
script=$tools/gui-host/open-editor.sh
skip() {
    echo "$1: skipped"
    exit 77
}
[[ -x $script ]] || skip "the gui-host tool is not there"
gui=$(command -v ardour || command -v ardour7 || true)
[[ -n $gui ]] || skip "Ardour's GUI is not installed"
for tool in ardour7-lua Xvfb xdotool xwininfo import compare ${extra_tools:-}; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
type=vst3
[[ $format == vst2 ]] && type=lxvst
rm -rf "$work"
mkdir -p "$work"
