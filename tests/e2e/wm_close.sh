#!/usr/bin/env bash
# Under a window manager the window opens at 345,205 with an outer size of
# 870 x 640, frame included; Alt+F4 closes it and the program exits with 0.
# Usage: wm_close.sh PROGRAM
source "$(dirname "$0")/xsession.sh"
start_x
start_wm
start_app
await_window

frame=$(frame_of "$window")
seen=""
for _ in $(seq 100); do
  seen=$(geometry "$frame")
  [ "$seen" = "345,205 870x640" ] && break
  sleep 0.1
done
[ "$seen" = "345,205 870x640" ] || { echo "frame at $seen, expected 345,205 870x640"; exit 1; }
echo "frame at $seen"

xdotool windowactivate --sync "$window"
xdotool key alt+F4
expect_exit_0
