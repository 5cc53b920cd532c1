#!/usr/bin/env bash
# A file whose quoted field holds a line feed, checked with keystrokes alone.
# By the window's own rules the second line is a record of its own and the
# check stops at a fault, keeping the file open; STANDARD CSV turned on from
# the keyboard ends that check, and by the standard rules the file is in
# order: EXECUTE then completes and closes it.
# Usage: standard_csv.sh PROGRAM
source "$(dirname "$0")/xsession.sh"

fixtures=$(mktemp -d)
trap 'cleanup; rm -rf "$fixtures"' EXIT
# By lines: a, y", b -- out of order at record 3.  By the standard rules:
# a (over two lines), b -- in order.
printf 'a,"x\ny"\nb,1\n' >"$fixtures/notes.csv"

start_x
start_wm
start_app "$fixtures/notes.csv"
await_window
xdotool windowactivate --sync "$window"

xdotool key Tab Tab  # EXIT -> INPUT-FILE -> EXECUTE
press_execute
has_open "$fixtures/notes.csv" || { echo "by lines the check did not stop at a fault"; exit 1; }
echo "by lines, the check stopped at a fault"

# EXECUTE -> INPUT-FILE -> EXIT -> (backwards, wrapping) NULLS -> ESCAPE \ -> STANDARD CSV, turn it on
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
sleep 0.3
! has_open "$fixtures/notes.csv" || { echo "turning STANDARD CSV on did not end the check"; exit 1; }
echo "turning STANDARD CSV on ended the check"
xdotool key Tab Tab Tab Tab Tab  # STANDARD CSV -> ESCAPE \ -> NULLS -> EXIT -> INPUT-FILE -> EXECUTE
press_execute
! has_open "$fixtures/notes.csv" || { echo "by the standard rules the check stopped at a fault"; exit 1; }
echo "by the standard rules the check completed"

xdotool key shift+Tab shift+Tab space  # EXECUTE -> INPUT-FILE -> EXIT, press it
expect_exit_0
