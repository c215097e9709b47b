#!/bin/sh
# Starts zolt-quillon-sim -c as a user does, clicks the console tool, types
# "version" and "mreg 0x1801" into the console window and reads the answers
# there (selected with Ctrl+A, read from the primary selection), hides and
# shows the window with the tool, saves a screenshot, and closes the main
# window while the console waits for input: the process must end.
#   console_window_e2e.sh <zolt-quillon-sim> <read_selection> <screenshot folder>
set -eu

sim=$1
read_selection=$2
shots=$3
zq_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$zq_root/tests/support/x11.sh"
on_own_display 1280x1024 "$0" "$@"
mkdir -p "$shots"

# What the console window's output view shows.
shown_text() {
  xdotool mousemove --sync $((CX + 60)) $((CY + 60)) click 1
  xdotool key --clearmodifiers ctrl+a
  sleep 0.3
  "$read_selection" 2>/dev/null || true
}

# Waits until the output view shows a line matching $1.
wait_shown() {
  deadline=$(($(now_ms) + 15000))
  while :; do
    text=$(shown_text)
    printf '%s\n' "$text" | grep -q -- "$1" && return 0
    [ "$(now_ms)" -lt "$deadline" ] || { printf '%s\n' "$text" >&2; return 1; }
    sleep 0.5
  done
}

type_line() {
  xdotool mousemove --sync $((CX + 60)) $((CY + CH - 8)) click 1
  xdotool type --delay 20 "$1"
  xdotool key Return
}

start_tool "$sim" -c
main=$(wait_window '^ZOLT Quillon 1\.5\.2$' 60) || fail "no main window"
sleep 3  # the splash closes and the emulated box connects
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/M/')"

# The console tool stands right of the reset tool on the tool bar.
xdotool mousemove --sync $((MX + 780)) $((MY + 46)) click 1
console=$(wait_window '^ZOLT Quillon Command Line Interface$' 20) || fail "no console window after the console tool"
eval "$(xdotool getwindowgeometry --shell "$console" | sed 's/^/C/')"
CX=$CX; CY=$CY; CW=$CWIDTH; CH=$CHEIGHT
# Its bottom-right corner lies on the main window's.
[ $((CX + CW)) -eq $((MX + MWIDTH)) ] && [ $((CY + CH)) -eq $((MY + MHEIGHT)) ] ||
  fail "console at $CX,$CY ${CW}x$CH, main window at $MX,$MY ${MWIDTH}x$MHEIGHT"

wait_shown '^# ' || fail "no prompt in the console window"
type_line version
wait_shown '^Firmware 0\.0\.9\.80 $' || fail "no firmware version line"
type_line 'mreg 0x1801'
wait_shown '^register (01): [0-9a-f]\{4\}$' || fail "no register line for mreg 0x1801"
import -window root "$shots/console.png" || fail "screenshot failed"

# The tool hides the window and shows it again; the loop still takes commands.
xdotool mousemove --sync $((MX + 780)) $((MY + 46)) click 1
sleep 1
xdotool search --onlyvisible --name '^ZOLT Quillon Command Line Interface$' >/dev/null 2>&1 &&
  fail "the console window is still shown after the second click"
xdotool mousemove --sync $((MX + 780)) $((MY + 46)) click 1
wait_window '^ZOLT Quillon Command Line Interface$' 10 >/dev/null || fail "the third click did not show the console"
type_line 'sreg 0x00'
wait_shown '^register (000): 95$' || fail "no answer after hiding and showing"

# Close the main window (File, Exit) while the console waits for input.
exit_through_file_menu "$main"
echo "PASS (screenshot in $shots/console.png)"
