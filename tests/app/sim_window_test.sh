#!/bin/sh
# Starts zolt-quillon-sim as a user does, waits for its main window, checks
# that the splash screen came first and the window's size, saves screenshots
# into the build folder, opens a help window and leaves through File, Exit
# (Alt-X). Then checks that a wrong command line is refused with the usage
# text.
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

# The help tool opens a help window; File, Exit then still ends the tool:
# the program ends with its main window.
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/M/')"
xdotool mousemove --sync $((MX + 692)) $((MY + 46)) click 1
wait_window '^ZOLT Quillon Help$' 20 >/dev/null || fail "no help window after the help tool"

# File, Exit: the window closes and the tool ends by itself.
exit_through_file_menu "$window"

# A switch the tool does not know: usage text, no window, a failure status.
status=0
timeout 60 "$sim" -x >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "'-x' was not refused (status $status)"
grep -q "Unknown option 'x'" "$log" || fail "no complaint about '-x'"
grep -q 'enables the management console' "$log" || fail "no usage text"
echo "PASS"
