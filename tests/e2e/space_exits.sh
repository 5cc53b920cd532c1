#!/usr/bin/env bash
# The focus is on EXIT at start: Space ends the program with exit code 0.
# Usage: space_exits.sh PROGRAM
source "$(dirname "$0")/xsession.sh"
start_x
start_app
await_window
xdotool windowfocus --sync "$window"
xdotool key space
expect_exit_0
