#!/usr/bin/env bash
# A check that lasts until the test ends it: a sparse file of 1 TiB, which
# takes no space, reads as zeros until the test truncates it, and then the
# check ends with a read error.  During the check the window stays alive: a
# close request (Alt+F4, on which openbox also pings the program and marks
# it as not responding if no answer comes within seconds) neither closes it
# nor gets it marked, and keys pressed meanwhile do nothing, then or later.
# Once the check has ended and its message box is dismissed, the held close
# request takes effect and the program exits with 0.
# Usage: long_check.sh PROGRAM
source "$(cd "$(dirname "$0")" && pwd)/xsession.sh"

# Memory-backed where possible: holes read there cost no page cache.
fixtures=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'cleanup; rm -rf "$fixtures"' EXIT
big=$fixtures/input  # the file the window checks until another is chosen
truncate -s 1T "$big"
cd "$fixtures"

start_x
start_wm
start_app
await_window
xdotool windowactivate --sync "$window"

xdotool key Tab Tab space  # EXIT -> INPUT-FILE -> EXECUTE, press it
for _ in $(seq 100); do
  has_open "$big" && break
  sleep 0.1
done
has_open "$big" || { echo "the check did not start"; exit 1; }
echo "the check is under way"

xdotool key space Return  # EXECUTE again, twice
xdotool key alt+F4
sleep 6
kill -0 "$app" 2>/dev/null || { echo "the program ended during the check"; exit 1; }
visible=$(xprop -id "$window" _NET_WM_VISIBLE_NAME 2>/dev/null || true)
case $visible in
  *"Not Responding"*) echo "the window manager found the window not responding: $visible"; exit 1 ;;
esac
active=$(xdotool getactivewindow)
[ "$active" = "$window" ] || { echo "another window is active during the check: $active"; exit 1; }
echo "still checking, window open and responding"

truncate -s 0 "$big"
box=$(wait_active other)
title=$(xdotool getwindowname "$box")
[ "$title" = quernlow ] || { echo "box captioned '$title', expected quernlow"; exit 1; }
echo "message box $box shown"
xdotool key Return
expect_exit_0
