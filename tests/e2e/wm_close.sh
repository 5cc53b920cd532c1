#!/usr/bin/env bash
# Under a window manager the window opens at 345,205 with an outer size of
# 870 x 640, frame included; Alt+F4 closes it and the program exits with 0.
# Usage: wm_close.sh PROGRAM
source "$(dirname "$0")/xsession.sh"
start_x
start_wm
start_app
window=$(find_window)
[ -n "$window" ] || { echo "no window captioned Form1"; exit 1; }

# The outermost ancestor of the window below the root: the frame.
frame=$window
while parent=$(xwininfo -id "$frame" -tree | awk '/Parent window id/ {print $4}') &&
      [ "$parent" != "$(xwininfo -root | awk '/Window id/ {print $4}')" ]; do
  frame=$parent
done
geometry() {
  xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                               /Width/ {w=$NF} /Height/ {h=$NF} END {print x "," y " " w "x" h}'
}
seen=""
for _ in $(seq 100); do
  seen=$(geometry)
  [ "$seen" = "345,205 870x640" ] && break
  sleep 0.1
done
[ "$seen" = "345,205 870x640" ] || { echo "frame at $seen, expected 345,205 870x640"; exit 1; }
echo "frame at $seen"

xdotool windowactivate --sync "$window"
xdotool key alt+F4
expect_exit_0
