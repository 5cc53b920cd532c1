#!/usr/bin/env bash
# A semicolon-separated file with a header line, checked with keystrokes
# alone.  By the comma, or with the header line read as a record, the file is
# out of order and the check stops and keeps it open; with SEMICOLON chosen
# and HEADER on, the check completes and closes it.  The program is started
# with the file, EXECUTE stops at a fault, the options are set from the
# keyboard (which ends that check), and EXECUTE then completes.
# Usage: reading_options.sh PROGRAM
source "$(dirname "$0")/xsession.sh"

fixtures=$(mktemp -d)
trap 'cleanup; rm -rf "$fixtures"' EXIT
# Field 1 by the comma: zz;v, b;x, b -- out of order at record 2 (or 3 after
# a header).  By the semicolon: zz, b, b,z -- out of order at record 2 unless
# the first line is a header.
printf 'zz;v\nb;x\nb,z;y\n' >"$fixtures/people.csv"

start_x
start_wm
start_app "$fixtures/people.csv"
await_window
xdotool windowactivate --sync "$window"

xdotool key Tab Tab  # EXIT -> INPUT-FILE -> EXECUTE
press_execute
has_open "$fixtures/people.csv" || { echo "by the comma the check did not stop at a fault"; exit 1; }
echo "by the comma, the check stopped at a fault"

# EXECUTE -> INPUT-FILE -> EXIT -> (backwards, wrapping) NULLS -> ESCAPE \ -> STANDARD CSV -> DECIMAL , ->
# HEADER -> DELIMITER
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool key Down  # COMMA -> SEMICOLON
sleep 0.3
! has_open "$fixtures/people.csv" || { echo "choosing SEMICOLON did not end the check"; exit 1; }
echo "choosing SEMICOLON ended the check"
xdotool key Tab space  # DELIMITER -> HEADER, turn it on
xdotool key Tab Tab Tab Tab Tab Tab Tab  # HEADER -> DECIMAL , -> STANDARD CSV -> ESCAPE \ -> NULLS -> EXIT -> INPUT-FILE -> EXECUTE
press_execute
! has_open "$fixtures/people.csv" || { echo "with SEMICOLON and HEADER the check stopped at a fault"; exit 1; }
echo "with SEMICOLON and HEADER the check completed"

xdotool key shift+Tab shift+Tab space  # EXECUTE -> INPUT-FILE -> EXIT, press it
expect_exit_0
