#!/bin/sh
# Starts zolt-quillon-sim -c as a desktop launcher or a service may: once
# with standard input closed, once with standard output closed. Each time the
# console tool must open the console window with its prompt, a command must
# answer there, and File, Exit must end the tool.
#   closed_streams_test.sh <zolt-quillon-sim> <read_selection>
set -eu

sim=$1
read_selection=$2
zq_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$zq_root/tests/support/x11.sh"
. "$zq_root/tests/console/console_window.sh"
on_own_display 1280x1024 "$0" "$@"

# start_tool with one standard stream closed ($1: input or output).
start_with_closed() {
  closed=$1
  shift
  log=$(mktemp)
  case $closed in
    input) "$@" <&- >"$log" 2>&1 & ;;
    output) "$@" >&- 2>"$log" & ;;
  esac
  pid=$!
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log"' EXIT
}

for closed in input output; do
  start_with_closed $closed "$sim" -c
  main=$(wait_window '^ZOLT Quillon 1\.5\.2$' 60) || fail "standard $closed closed: no main window"
  open_console_window "$main" || fail "standard $closed closed: no console window"
  wait_shown '^# ' || fail "standard $closed closed: no prompt in the console window"
  type_line version
  wait_shown '^Firmware 0\.0\.9\.80 $' || fail "standard $closed closed: no answer in the console window"
  exit_through_file_menu "$main"
  rm -f "$log"
  echo "standard $closed closed: console shown, answered, ended"
done
echo "PASS"
