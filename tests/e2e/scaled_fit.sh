#!/usr/bin/env bash
# At a scale factor of 2 the 1280 x 1024 screen is 640 x 512 to the program,
# smaller than the window's designed 870 x 640: the window opens with its
# whole frame on the screen, shrunk to about the screen's size and no
# further; Alt+F4 then closes it and the program exits with 0.
# Usage: scaled_fit.sh PROGRAM
source "$(dirname "$0")/xsession.sh"
start_x
start_wm
export QT_SCALE_FACTOR=2
start_app
await_window
frame=$(frame_of "$window")

# The frame lies within the screen.
within() { awk -F'[, x]' '{ exit !($1 >= 0 && $2 >= 0 && $1 + $3 <= 1280 && $2 + $4 <= 1024) }' <<<"$1"; }
seen=""
for _ in $(seq 100); do
  seen=$(geometry "$frame")
  within "$seen" && break
  sleep 0.1
done
within "$seen" || { echo "frame at $seen, not within the 1280x1024 screen"; exit 1; }
# The frame margins are whole pixels at scale 1 and may round by a pixel at 2.
awk -F'[, x]' '{ exit !($3 >= 1270 && $4 >= 1014) }' <<<"$seen" ||
  { echo "frame at $seen, smaller than the screen needs"; exit 1; }
echo "frame at $seen"

xdotool windowactivate --sync "$window"
xdotool key alt+F4
expect_exit_0
