#!/usr/bin/env bash
# Checks that last until the test ends them: a sparse file of 1 TiB, which
# takes no space and reads as zeros.  The first check ends with a read error
# when the test truncates the file: until then the window stays alive and
# active, and keys pressed meanwhile do nothing, then or later; after the
# message box the focus is back on EXECUTE.  Space there starts a second
# check on the file made big again, and Alt+F4 stops it: the program exits
# with 0 within a fraction of a second, with no message box.
# Usage: long_check.sh PROGRAM
source "$(cd "$(dirname "$0")" && pwd)/xsession.sh"

# Memory-backed where possible: holes read there cost no page cache.
fixtures=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'cleanup; rm -rf "$fixtures"' EXIT
big=$fixtures/input  # the file the window checks until another is chosen
truncate -s 1T "$big"
cd "$fixtures"

# Waits up to 10 s until the program has the big file open: a check is under way.
await_check() {
  for _ in $(seq 100); do
    has_open "$big" && break
    sleep 0.1
  done
  has_open "$big" || { echo "the check did not start"; exit 1; }
  echo "a check is under way"
}

start_x
start_wm
start_app
await_window
xdotool windowactivate --sync "$window"

xdotool key Tab Tab space  # EXIT -> INPUT-FILE -> EXECUTE, press it
await_check
xdotool key space Return  # EXECUTE again, twice
sleep 1
kill -0 "$app" 2>/dev/null || { echo "the program ended during the check"; exit 1; }
active=$(xdotool getactivewindow)
[ "$active" = "$window" ] || { echo "another window is active during the check: $active"; exit 1; }
echo "still checking, window open and active"

truncate -s 0 "$big"
box=$(wait_active other)
title=$(xdotool getwindowname "$box")
[ "$title" = quernlow ] || { echo "box captioned '$title', expected quernlow"; exit 1; }
echo "message box $box shown"
xdotool key Return
wait_active is_main >/dev/null
sleep 1
active=$(xdotool getactivewindow)
[ "$active" = "$window" ] || { echo "a key pressed during the check took effect after it: $active"; exit 1; }
echo "message box closed, nothing pressed during the check took effect"

truncate -s 1T "$big"
xdotool key space  # EXECUTE has the focus again
await_check
sleep 0.5
xdotool key alt+F4
start=$(date +%s%N)
while kill -0 "$app" 2>/dev/null && [ $(( $(date +%s%N) - start )) -lt 5000000000 ]; do sleep 0.02; done
took=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 "$app" 2>/dev/null && { echo "the program is still running 5 s after Alt+F4"; exit 1; }
echo "the program ended $took ms after Alt+F4"
[ "$took" -lt 1000 ] || { echo "expected within a fraction of a second"; exit 1; }
expect_exit_0
