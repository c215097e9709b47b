#!/bin/sh
# Takes the help book's screenshots: starts zolt-quillon-sim (with the
# console) under Xvfb, walks through its pages and windows as a user does, and
# writes the pictures into resources/help/book/images/. Run it again whenever
# the windows change, then rebuild (doc.zip is zipped at build time).
#   tools/help_screenshots.sh [build folder]        (default: build)
# Needs: Xvfb, xdotool, ImageMagick (scripts/install-deps installs them).
#
# The help view beside the help window's contents shows about 600 pixels of a
# page. A picture is never scaled down (its text would become too small to
# read): each one is cut to the part of the window its chapter is about, at
# most $max_width pixels wide. A page wider than that is shown in two
# pictures.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
sim="$build/app/zolt-quillon-sim"
out=resources/help/book/images
max_width=580
for program in "$sim" "$build/tools/make-firmware"; do
  [ -x "$program" ] || { echo "no $program: build it first (cmake --build $build --target zolt-quillon-sim make-firmware)" >&2; exit 2; }
done
zq_root=$PWD
. tests/support/x11.sh
on_own_display 1400x1050 "$zq_root/tools/help_screenshots.sh" "$@"
mkdir -p "$out"
work=$(mktemp -d)

start_tool "$sim" -c
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log"; rm -rf "$work"; rm -f "${fw:-}"' EXIT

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

# Turns the mouse wheel over a choice of the main window: each step down
# selects the next item, as a user's wheel does.
wheel_down() {  # x y steps
  xdotool mousemove --window "$main" "$1" "$2"
  sleep 0.2
  i=0
  while [ "$i" -lt "$3" ]; do
    xdotool click 5
    sleep 0.5
    i=$((i + 1))
  done
  sleep 1
}

# Clicks a cell of a table and types into it.
type_into() {  # x y text
  click "$1" "$2" 0.5
  xdotool type --delay 30 "$3"
  xdotool key Return
  sleep 1
}

# Saves the part WxH+X+Y of a window as it is on the screen; with a fourth
# argument WxX also cuts the W pixels from X on out of it (an empty stretch
# of a field, so that the rest fits). Fails for a picture wider than the view.
shot() {  # window name crop [chop]
  import -window "$1" -crop "$3" +repage "$work/shot.png"
  if [ -n "${4:-}" ]; then
    convert "$work/shot.png" -chop "${4%%x*}x0+${4#*x}+0" +repage "$work/shot.png"
  fi
  convert "$work/shot.png" -strip -define png:exclude-chunks=date,time "$out/$2.png"
  width=$(identify -format '%w' "$out/$2.png")
  [ "$width" -le "$max_width" ] || fail "$out/$2.png is $width pixels wide, more than $max_width"
  echo "$out/$2.png"
}

page() {  # index of the page in the list on the left
  click 65 $((92 + 66 * $1))
}

# The top left corner of the main window: menus, device list, the tools up to
# the " STORE " sign, and the page list.
shot "$main" main_window 560x480+0+0

# Port Config, in two halves.
page 0
shot "$main" port_config_zolt 452x286+140+74
shot "$main" port_config_tx_usb 462x286+598+74

# Sniffing: ZOLT1 as the sniffer port, the USB port's traffic both ways.
page 2
wheel_down 391 162 1
wheel_down 388 398 3
shot "$main" sniffing 362x392+140+74

# Counter: the ZOLT1 and ZOLT2 lists, read from the box.
page 3
click 257 587 3
click 505 587 3
shot "$main" counter 502x544+140+74

# Firmware Flash: a firmware file loaded through the file dialog.
# The firmware page shows the file's path: a short one that stays the same.
fwdir=/tmp/zq-fw
fw="$fwdir/fw-0.0.9.99.iff"
mkdir -p "$fwdir"
"$build/tools/make-firmware" --firmware v0.0.9.99 "$fw" >/dev/null
page 5
click 880 142 0.2 &
dialog=$(find_window '^Open iff file$')
sleep 1
xdotool type --delay 20 "$fw"
sleep 0.5
xdotool key Return
sleep 2
# The path field's empty right part is cut out: the group then fits.
shot "$main" firmware 881x128+160+106 302x280
shot "$main" firmware_versions 382x180+141+290

# The VLAN page's tabs, by their headers.
page 1
# Port Based VLAN: two media converters, USB with ZOLT1 and 100BTX with ZOLT2.
click 753 82
for box in 294,200 350,200 238,235 406,235 238,270 406,270 294,305 350,305; do
  click "${box%,*}" "${box#*,}" 0.5
done
sleep 1
shot "$main" vlan_port 312x230+138+100

# Static MAC Address Table: one address pinned to the USB port.
click 562 82 3
type_into 572 186 "00-1b-21-3c-4d-5e"
click 197 186 0.5
click 464 186 1
shot "$main" vlan_static 538x290+136+100

# VLAN Table: 802.1Q on, which reads the table, and one VLAN typed in.
click 417 82
click 164 138 5
type_into 253 323 "1"
type_into 217 323 "5"
click 175 323 0.5
click 293 323 0.5
click 451 323 1
shot "$main" vlan_table 506x340+136+100

click 256 82 2
shot "$main" vlan_dynamic 368x390+136+100

# Life Cycle Settings in two halves, then its CAN trace window, tracing for
# a while.
page 4
shot "$main" lifecycle_can 410x440+146+96
shot "$main" lifecycle_life 426x538+578+96
click 472 504
trace=$(find_window "^CAN Trace")
xdotool windowmove "$trace" 0 0
sleep 1
xdotool mousemove --window "$trace" 27 25 click 1  # Start Tracing
sleep 3
shot "$trace" can_trace 500x600+0+0
xdotool mousemove --window "$trace" 71 25 click 1  # Stop Tracing
sleep 0.5
xdotool windowclose "$trace" 2>/dev/null || xdotool windowunmap "$trace"
page 0

# The pages a configuration file covers (the save tool's first question).
click 423 45 0.2 &
dialog=$(find_window '^Save XML Config$')
sleep 1
shot "$dialog" xml_dialog 240x320+0+0
xdotool mousemove --window "$dialog" 170 246 click 1  # Cancel
sleep 1

# The console with a few commands answered: its left part, at its own size
# (the window is wider than a picture may be). The answers chosen are
# narrower than the picture, so that none of them is cut.
click 779 45
console=$(find_window 'Command Line Interface$')
sleep 1
eval "$(xdotool getwindowgeometry --shell "$console")"
xdotool mousemove $((X + 60)) $((Y + HEIGHT - 8)) click 1  # the input line
for command in version ping "sreg 0x22" "mreg 0x1801" pvlan "vlan 5" cbus "wup get" "tab smac 0-1"; do
  xdotool type --delay 20 "$command"
  xdotool key Return
  sleep 1.5
done
shot "$console" console "${max_width}x${HEIGHT}+0+0"
