#!/bin/sh
# Takes the help book's screenshots: starts zolt-quillon-sim (with the
# console) under Xvfb, walks through its pages and windows as a user does, and
# writes the pictures into resources/help/book/images/. Run it again whenever
# the windows change, then rebuild (doc.zip is zipped at build time).
#   tools/help_screenshots.sh [build folder]        (default: build)
# Needs: Xvfb, xdotool, ImageMagick (scripts/install-deps installs them).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
sim="$build/app/zolt-quillon-sim"
out=resources/help/book/images
[ -x "$sim" ] || { echo "no $sim: build it first (cmake --build $build --target zolt-quillon-sim)" >&2; exit 2; }
zq_root=$PWD
. tests/support/x11.sh
on_own_display 1400x1050 "$zq_root/tools/help_screenshots.sh" "$@"
mkdir -p "$out"

start_tool "$sim" -c

find_window() {  # title pattern -> window id (waits up to 30 s)
  wait_window "$1" 30 || fail "no window '$1'"
}

main=$(find_window '^ZOLT Quillon 1\.5\.2$')
xdotool windowmove "$main" 0 0
sleep 3  # splash gone, the emulated box connected, the first page read

click() {  # x y in the main window [seconds to wait]
  xdotool mousemove --window "$main" "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep "${3:-1.5}"
}

# Saves a window (or a part of it: WxH+X+Y) scaled to at most 760 pixels wide.
shot() {  # window name [crop]
  if [ -n "${3:-}" ]; then
    import -window "$1" -crop "$3" +repage "$out/$2.png.tmp.png"
  else
    import -window "$1" "$out/$2.png.tmp.png"
  fi
  convert "$out/$2.png.tmp.png" -resize '760x>' -strip -define png:exclude-chunks=date,time "$out/$2.png"
  rm -f "$out/$2.png.tmp.png"
  echo "$out/$2.png"
}

page_area=1022x640+128+64   # the page beside the page list
page() {  # index of the page in the list on the left
  click 65 $((92 + 66 * $1))
}

shot "$main" main_window
page 0; shot "$main" port_config "$page_area"
page 2; shot "$main" sniffing "$page_area"
page 3; shot "$main" counter "$page_area"
page 5; shot "$main" firmware "$page_area"

# The VLAN page's tabs, by their headers.
page 1
click 753 82; shot "$main" vlan_port "$page_area"
click 562 82; shot "$main" vlan_static "$page_area"
click 417 82
click 164 138 5  # 802.1Q on: the tab reads the VLAN table
shot "$main" vlan_table "$page_area"
click 164 138 2  # and off again
click 256 82; shot "$main" vlan_dynamic "$page_area"

# Life Cycle Settings, then its CAN trace window, tracing for a while.
page 4; shot "$main" lifecycle "$page_area"
click 472 504
trace=$(find_window "^CAN Trace")
xdotool windowmove "$trace" 0 0
sleep 1
xdotool mousemove --window "$trace" 30 45 click 1  # START
sleep 3
shot "$trace" can_trace
xdotool mousemove --window "$trace" 80 45 click 1  # STOP
sleep 0.5
xdotool windowclose "$trace" 2>/dev/null || xdotool windowunmap "$trace"
page 0

# The pages a configuration file covers (the save tool's first question).
click 423 45 0.2 &
dialog=$(find_window '^Save XML Config$')
sleep 1
shot "$dialog" xml_dialog
xdotool mousemove --window "$dialog" 170 246 click 1  # Cancel
sleep 1

# The console beside the main window, with an answer in it.
click 779 45
console=$(find_window 'Command Line Interface$')
sleep 1
eval "$(xdotool getwindowgeometry --shell "$console")"
xdotool mousemove $((X + 60)) $((Y + HEIGHT - 8)) click 1  # the input line
xdotool type --delay 20 "version"
xdotool key Return
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$console")"
import -window root -crop "$((X + WIDTH))x$((Y + HEIGHT))+0+0" +repage "$out/console.png.tmp.png"
convert "$out/console.png.tmp.png" -resize '760x>' -strip "$out/console.png"
rm -f "$out/console.png.tmp.png"
echo "$out/console.png"
