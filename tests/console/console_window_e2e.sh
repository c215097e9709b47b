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
. "$zq_root/tests/console/console_window.sh"
on_own_display 1280x1024 "$0" "$@"
mkdir -p "$shots"

start_tool "$sim" -c
main=$(wait_window '^ZOLT Quillon 1\.5\.2$' 60) || fail "no main window"
open_console_window "$main" || fail "no console window after the console tool"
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
wait_console_hidden 30 || fail "the console window is still shown after the second click"
xdotool mousemove --sync $((MX + 780)) $((MY + 46)) click 1
wait_window '^ZOLT Quillon Command Line Interface$' 60 >/dev/null || fail "the third click did not show the console"
type_line 'sreg 0x00'
wait_shown '^register (000): 95$' || fail "no answer after hiding and showing"

# Close the main window (File, Exit) while the console waits for input.
exit_through_file_menu "$main"
echo "PASS (screenshot in $shots/console.png)"
