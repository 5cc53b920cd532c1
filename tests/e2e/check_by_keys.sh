#!/usr/bin/env bash
# Two real checks with keystrokes alone: INPUT-FILE, a path typed into the
# dialog, EXECUTE, the message box closed with Enter; then another file the
# same way; then EXIT, exit code 0.  Both files are out of order, and a check
# that stops at a fault keeps its file open: the program's open files show
# that each typed path reached the check, and that EXECUTE on the second file
# ended the check of the first.
# Usage: check_by_keys.sh PROGRAM
source "$(dirname "$0")/xsession.sh"

fixtures=$(mktemp -d)
trap 'cleanup; rm -rf "$fixtures"' EXIT
printf 'a,1\nc,2\nb,3\n' >"$fixtures/first.csv"
printf 'b\na\n' >"$fixtures/second.csv"

start_x
start_wm
start_app
await_window
xdotool windowactivate --sync "$window"

# With the focus on INPUT-FILE: opens the dialog, types `path` over the name
# offered, and confirms it.
choose() {
  xdotool key space
  wait_active other >/dev/null
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  wait_active is_main >/dev/null
}

# With the focus on EXECUTE: runs the check, waits for the message box
# captioned with the application title, and closes it with Enter.
execute() {
  xdotool key space
  local box
  box=$(wait_active other)
  local title
  title=$(xdotool getwindowname "$box")
  [ "$title" = quernlow ] || { echo "box captioned '$title', expected quernlow"; exit 1; }
  echo "message box $box shown"
  xdotool key Return
  wait_active is_main >/dev/null
  echo "message box closed"
}

xdotool key Tab  # EXIT -> INPUT-FILE
choose "$fixtures/first.csv"
xdotool key Tab  # INPUT-FILE -> EXECUTE
execute
has_open "$fixtures/first.csv" || { echo "the check did not stop in first.csv"; exit 1; }
echo "stopped at a fault in first.csv"

xdotool key shift+Tab  # EXECUTE -> INPUT-FILE
choose "$fixtures/second.csv"
xdotool key Tab
execute
has_open "$fixtures/second.csv" || { echo "the check did not stop in second.csv"; exit 1; }
! has_open "$fixtures/first.csv" || { echo "first.csv is still open"; exit 1; }
echo "stopped at a fault in second.csv, first.csv closed"

xdotool key shift+Tab shift+Tab space  # EXECUTE -> INPUT-FILE -> EXIT, press it
expect_exit_0
