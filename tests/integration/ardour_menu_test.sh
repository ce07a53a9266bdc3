#!/usr/bin/env bash
# Real-host test: inside Ardour 7's GUI, a click on the preset name opens the preset menu in
# windows of its own over Ardour's; "Factory" > "Netflix 2020 LKFS" is chosen with the pointer
# as a user does, and the session Ardour saves then holds that preset's settings.
#   ardour_menu_test.sh FORMAT PLUGIN WORKDIR TOOLS
# FORMAT is vst3 or vst2; TOOLS is the shared tools folder. The gui-host tool clicks the name,
# waits and saves; while it waits, this script finds the menu's windows on its X server and
# drives them. Exits 77 (skipped) when the gui-host tool, Ardour's GUI or the X tools it needs
# are not installed.
set -euo pipefail
extra_tools=base64
source "$(dirname "$0")/gui_host_setup.sh"

# The menus at 100 %: rows of 20 pixels from 2 below a box's top, separators of 7. "Factory"
# is row 8 of the preset menu (five rows and three separators above it), "Netflix 2020 LKFS"
# row 20 of the submenu.
factory_y=$((2 + 5 * 20 + 3 * 7 + 10))
netflix_y=$((2 + 20 * 20 + 10))

# The menu's windows, lowest first, as "ID X Y W H".
menu_windows() {
    xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) .*("popup_menu" "IPlugWndClass") *\([0-9]*\)x\([0-9]*\)+\(-*[0-9]*\)+\(-*[0-9]*\).*/\1 \4 \5 \2 \3/p' |
        tac
}
wait_windows() { # wait_windows N: until N menu windows are up (10 s at most)
    for _ in $(seq 100); do
        [[ $(menu_windows | wc -l) -eq $1 ]] && return 0
        sleep 0.1
    done
    return 1
}
choose() {
    wait_windows 1 || { echo "menu: the preset menu did not open"; return 1; }
    read -r _ x y w _ <<<"$(menu_windows | head -n 1)"
    xdotool mousemove $((x + w / 2)) $((y + factory_y))
    wait_windows 2 || { echo "menu: the Factory submenu did not open"; return 1; }
    read -r _ x y w h <<<"$(menu_windows | tail -n 1)"
    echo "menu: Factory submenu ${w}x${h}+${x}+${y}"
    xdotool mousemove $((x + w / 2)) $((y + netflix_y))
    sleep 0.3
    import -silent -window root "$work/factory-menu.png"
    xdotool click 1
    wait_windows 0 || { echo "menu: the menu stayed open"; return 1; }
    echo "menu: chosen"
}

# The preset name lies at (300, 19) of the editor.
out=$(PLUGIN_PATH=$plugin PLUGIN_TYPE=$type \
    PLUGIN_NAME=Nivolux5nogpu OUT_PNG=$work/ardour.png OUT_EDITOR_PNG=$work/editor.png \
    WORK_DIR=$work/run CLICK=300,19 SETTLE=4 timeout 300 "$script" |
    while IFS= read -r line; do
        echo "$line"
        case $line in
        display:*) export DISPLAY=${line#display: } ;;
        click:*) choose || true ;;
        esac
    done) || true
echo "$out"
grep -q '^menu: chosen' <<<"$out" || { echo "the menu could not be driven"; exit 1; }
grep -q '^host_exit: quit on Ctrl+Q, exit status 0' <<<"$out" || { echo "Ardour did not save and quit"; exit 1; }
session=$work/run/session/session.ardour
chunk=$(sed -n 's|.*<chunk[^>]*>\(.*\)</chunk>.*|\1|p' "$session" | base64 -d | tr -d '\0')
# Ardour hands values back to the plug-in in single precision: -27 may come back as -26.999999.
value() { sed -n "s|.*<Param name=\"$1\" val=\"\([^\"]*\)\" />.*|\1|p" <<<"$chunk"; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && d < 1e-3 * (b < 0 ? -b : b) + 1e-6 && -d < 1e-3 * (b < 0 ? -b : b) + 1e-6) }'; }
# "Netflix 2020 LKFS" alone among the factory presets measures DIAL against -27 LKFS.
for check in "Type 2" "Dial RefLevel -27" "Dial S-Window 3000" "Dial Offset 0"; do
    name=${check% *}
    near "$(value "$name")" "${check##* }" ||
        { echo "the saved state holds $name=$(value "$name"), not ${check##* }"; exit 1; }
done
echo "menu test passed"
