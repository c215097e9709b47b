# Shell helpers for the scripts that drive the tool's real windows with
# xdotool. The caller sets zq_root (the source tree) before sourcing:
#   zq_root=$(cd "$(dirname "$0")/../.." && pwd)
#   . "$zq_root/tests/support/x11.sh"

# Runs the calling script again on an Xvfb of its own unless a display is set:
#   on_own_display WxH "$0" "$@"
on_own_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  size=$1
  shift
  exec "$zq_root/scripts/with-xvfb" -s "$size" sh "$@"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts the tool in the background, its output going to $log; sets $pid.
# The tool is killed and the log removed when the script ends.
start_tool() {
  log=$(mktemp)
  "$@" >"$log" 2>&1 &
  pid=$!
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log"' EXIT
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- tool output:" >&2
  cat "$log" >&2
  exit 1
}

# Waits up to $2 seconds for a visible window whose title matches $1 and
# prints its id; fails at once if the tool has ended.
wait_window() {
  deadline=$(($(now_ms) + $2 * 1000))
  while :; do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# File, Exit (Alt-X) in window $1: the tool must end by itself, with status
# 0 (within 60 s: a crowded machine may be slow to stop its threads).
exit_through_file_menu() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers alt+x
  deadline=$(($(now_ms) + 60000))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the tool did not end after File, Exit"
    sleep 0.1
  done
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the tool ended with status $status"
}
