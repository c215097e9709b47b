#!/bin/sh
# Starts zolt-quillon-sim as a user does, waits for its main window, checks
# that the splash screen came first and the window's size, saves screenshots
# into the build folder, and leaves through File, Exit (Alt-X). Then checks
# that a wrong command line is refused with the usage text.
#   sim_window_test.sh <zolt-quillon-sim> <screenshot folder>
set -eu

sim=$1
shots=$2
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" sh "$0" "$@"
fi
mkdir -p "$shots"
log=$(mktemp)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  cat "$log" >&2
  exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

title='^ZOLT Quillon 1\.5\.2$'
start=$(now_ms)
"$sim" >"$log" 2>&1 &
pid=$!

# The splash screen stands alone for 2200 ms before the main window exists.
sleep 1
import -window root "$shots/splash.png" || true

window=
deadline=$((start + 60000))
while [ -z "$window" ]; do
  kill -0 "$pid" 2>/dev/null || fail "the tool ended before its window appeared"
  [ "$(now_ms)" -lt "$deadline" ] || fail "no window titled 'ZOLT Quillon 1.5.2' within 60 s"
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || sleep 0.1
done
elapsed=$(($(now_ms) - start))
[ "$elapsed" -ge 2200 ] || fail "main window after $elapsed ms, before the splash pause ended"

geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 1150' || fail "window width: $geometry"
echo "$geometry" | grep -q 'Height: 730' || fail "window height: $geometry"

# Give the splash time to close and the emulated box time to connect.
sleep 2
import -window root "$shots/zolt-quillon-sim.png" || fail "screenshot failed"
echo "screenshots in $shots"

# File, Exit: the window closes and the tool ends by itself.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers alt+x
deadline=$(($(now_ms) + 20000))
while kill -0 "$pid" 2>/dev/null; do
  [ "$(now_ms)" -lt "$deadline" ] || fail "the tool did not end after File, Exit"
  sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the tool ended with status $status"

# A switch the tool does not know: usage text, no window, a failure status.
status=0
timeout 60 "$sim" -x >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "'-x' was not refused (status $status)"
grep -q "Unknown option 'x'" "$log" || fail "no complaint about '-x'"
grep -q 'enables the management console' "$log" || fail "no usage text"
echo "PASS"
