#!/bin/sh
# Starts zolt-quillon-sim as a user does, waits for its main window, checks
# that the splash screen came first and the window's size, saves screenshots
# into the build folder, opens the file dialog of a load, the About box and
# a help window, and leaves through File, Exit (Alt-X); the toolkit must have
# printed no warning or critical on the way. Then checks that a wrong command line is
# refused with the usage text.
#   sim_window_test.sh <zolt-quillon-sim> <screenshot folder>
set -eu

sim=$1
shots=$2
zq_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$zq_root/tests/support/x11.sh"
on_own_display 1280x800 "$0" "$@"
mkdir -p "$shots"

start=$(now_ms)
start_tool "$sim"

# The splash screen stands alone for 2200 ms before the main window exists.
sleep 1
import -window root "$shots/splash.png" || true

window=$(wait_window '^ZOLT Quillon 1\.5\.2$' 60) || fail "no window titled 'ZOLT Quillon 1.5.2' within 60 s"
elapsed=$(($(now_ms) - start))
[ "$elapsed" -ge 2200 ] || fail "main window after $elapsed ms, before the splash pause ended"

geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 1150' || fail "window width: $geometry"
echo "$geometry" | grep -q 'Height: 730' || fail "window height: $geometry"

# Give the splash time to close and the emulated box time to connect.
sleep 2
import -window root "$shots/zolt-quillon-sim.png" || fail "screenshot failed"
echo "screenshots in $shots"

eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/M/')"

# Presses Escape in window $2 (title pattern $1) until it is gone; $3 names
# it in the failure.
close_with_escape() {
  deadline=$(($(now_ms) + 30000))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$3 did not close on Escape"
    xdotool windowfocus "$2" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
  done
}

# The load tool: the choice of pages, then the toolkit's file dialog, left
# with Escape (pressed again until the dialog has gone).
xdotool mousemove --sync $((MX + 389)) $((MY + 46)) click 1
pages=$(wait_window '^Open XML Config$' 20) || fail "no choice of pages after the load tool"
# Its OK button, clicked again while the dialog is still there (a click
# that came before the dialog took input is lost).
deadline=$(($(now_ms) + 30000))
files=
while [ -z "$files" ]; do
  [ "$(now_ms)" -lt "$deadline" ] || fail "no file dialog after the choice of pages"
  if xdotool search --onlyvisible --name '^Open XML Config$' >/dev/null 2>&1; then
    xdotool mousemove --window "$pages" 60 246 click 1 || true
  fi
  files=$(wait_window '^Choose a file to open$' 2) || files=
done
close_with_escape '^Choose a file to open$' "$files" "the file dialog"

# The About box (F1, pressed again while the main window had not taken it),
# left with Escape as well.
deadline=$(($(now_ms) + 30000))
about=
while [ -z "$about" ]; do
  [ "$(now_ms)" -lt "$deadline" ] || fail "no About box after F1"
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key F1
  about=$(wait_window '^About ZOLT Quillon$' 2) || about=
done
close_with_escape '^About ZOLT Quillon$' "$about" "the About box"

# The help tool opens a help window; File, Exit then still ends the tool:
# the program ends with its main window.
xdotool mousemove --sync $((MX + 692)) $((MY + 46)) click 1
wait_window '^ZOLT Quillon Help$' 20 >/dev/null || fail "no help window after the help tool"

# File, Exit: the window closes and the tool ends by itself.
exit_through_file_menu "$window"
# What the toolkit prints on the terminal: "(program:pid): Gtk-CRITICAL **: ...".
if grep -E -- '-(WARNING|CRITICAL|ERROR) \*\*' "$log" >&2; then
  fail "the toolkit printed warnings while the windows opened"
fi

# A switch the tool does not know: usage text, no window, a failure status.
status=0
timeout 60 "$sim" -x >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "'-x' was not refused (status $status)"
grep -q "Unknown option 'x'" "$log" || fail "no complaint about '-x'"
grep -q 'enables the management console' "$log" || fail "no usage text"
echo "PASS"
