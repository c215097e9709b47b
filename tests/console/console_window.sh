# Shell helpers for the scripts that use the built tool's console window
# through xdotool. Sourced after tests/support/x11.sh; the caller sets
# $read_selection (the zq_read_selection program) and, once the console
# window is found, CX, CY and CH (its place and height).

# Clicks the main window's console tool; $1 is the main window's id.
click_console_tool() {
  eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/M/')"
  # The console tool stands right of the reset tool on the tool bar.
  xdotool mousemove --sync $((MX + 780)) $((MY + 46)) click 1
}

# Clicks the console tool of main window $1 until the console window exists
# (the tool may not take a click while the splash shows or the box connects),
# then waits for it as find_console_window does. A click is repeated only
# while no console window exists, shown or not, so it never hides one.
open_console_window() {
  deadline=$(($(now_ms) + 60000))
  while ! xdotool search --name '^ZOLT Quillon Command Line Interface$' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    click_console_tool "$1"
    sleep 1
  done
  find_console_window 20
}

# Waits up to $1 seconds for the console window; sets console (its id) and
# CX, CY, CW and CH.
find_console_window() {
  console=$(wait_window '^ZOLT Quillon Command Line Interface$' "$1") || return 1
  eval "$(xdotool getwindowgeometry --shell "$console" | sed 's/^/C/')"
  CW=$CWIDTH
  CH=$CHEIGHT
}

# What the console window's output view shows.
shown_text() {
  xdotool mousemove --sync $((CX + 60)) $((CY + 60)) click 1
  xdotool key --clearmodifiers ctrl+a
  sleep 0.3
  "$read_selection" 2>/dev/null || true
}

# Waits until the output view shows a line matching $1 (long: on a crowded
# machine the answer may take a while, and the wait ends when it is there).
wait_shown() {
  deadline=$(($(now_ms) + 60000))
  while :; do
    text=$(shown_text)
    printf '%s\n' "$text" | grep -q -- "$1" && return 0
    [ "$(now_ms)" -lt "$deadline" ] || { printf '%s\n' "$text" >&2; return 1; }
    sleep 0.5
  done
}

# Types a line into the console window's input line and enters it.
type_line() {
  xdotool mousemove --sync $((CX + 60)) $((CY + CH - 8)) click 1
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Waits up to $1 seconds until no console window is shown.
wait_console_hidden() {
  deadline=$(($(now_ms) + $1 * 1000))
  while xdotool search --onlyvisible --name '^ZOLT Quillon Command Line Interface$' >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
