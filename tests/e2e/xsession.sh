# Sourced by the end-to-end tests: a private Xvfb display, the program under
# test on it, and helpers that wait with a limit so that nothing hangs.
set -euo pipefail

program=$1
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "${displayfile:-}"
}
trap cleanup EXIT

# Starts Xvfb on the first free display and exports DISPLAY.
start_x() {
  displayfile=$(mktemp)
  # -noreset: the server would otherwise reset when its last client leaves
  # (a program that refuses an option), and a window manager starting
  # during the reset loses its connection.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  [ -s "$displayfile" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -1 "$displayfile")"
}

# Starts openbox on the display and waits up to 20 s until it manages windows.
start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  timeout 20 sh -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done' ||
    { echo "openbox did not manage the display within 20 s"; exit 1; }
}

# Starts the program with the arguments given, if any; its process id is in $app.
start_app() {
  QT_QPA_PLATFORM=xcb "$program" "$@" &
  app=$!
  pids+=("$app")
}

# Prints the id of the visible window captioned "Form1", waiting up to 20 s.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -1 || true
}

# Sets $window to the program's main window, or fails the test when none
# shows within 20 s.
await_window() {
  window=$(find_window)
  [ -n "$window" ] || { echo "no window captioned Form1"; exit 1; }
}

# Prints the outermost ancestor of window $1 below the root: its frame.
frame_of() {
  local frame=$1 parent root
  root=$(xwininfo -root | awk '/Window id/ {print $4}')
  while parent=$(xwininfo -id "$frame" -tree | awk '/Parent window id/ {print $4}') &&
        [ "$parent" != "$root" ]; do
    frame=$parent
  done
  echo "$frame"
}

# Prints the place and size of window $1 on the screen as "x,y wxh".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /Width/ {w=$NF} /Height/ {h=$NF} END {print x "," y " " w "x" h}'
}

# Waits up to 20 s until the active window is (is_main) or is not (other) the
# main window ($window); prints the active window's id.
wait_active() {
  local active=""
  for _ in $(seq 200); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [ -n "$active" ]; then
      if { [ "$1" = is_main ] && [ "$active" = "$window" ]; } ||
         { [ "$1" = other ] && [ "$active" != "$window" ]; }; then
        # X makes a window active a moment before Qt has put the keyboard
        # focus into one of its controls; a key sent in between is lost.
        sleep 0.5
        echo "$active"
        return 0
      fi
    fi
    sleep 0.1
  done
  echo "timed out waiting for the active window ($1)" >&2
  return 1
}

# With the focus on EXECUTE: runs the check and closes its message box.
press_execute() {
  xdotool key space
  wait_active other >/dev/null
  xdotool key Return
  wait_active is_main >/dev/null
}

# The program has `path` open.
has_open() { ls -l "/proc/$app/fd" 2>/dev/null | grep -F -- "-> $1" >/dev/null; }

# Waits up to 20 s for the program to end and checks its exit code is 0.
expect_exit_0() {
  for _ in $(seq 200); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then
    echo "the program is still running"
    exit 1
  fi
  local rc=0
  wait "$app" || rc=$?
  [ "$rc" -eq 0 ] || { echo "exit code $rc, expected 0"; exit 1; }
  echo "exit code 0"
}
