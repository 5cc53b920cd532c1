#!/usr/bin/env bash
# The command line.  --help and --version print and exit with 0 with no
# display at all; an unknown option or a second FILE exits with 2 and a
# message, with no window and with no display too; with no display at all,
# or one that does not answer, the window says so plainly and exits with 2.  `quernlow FILE` starts with FILE as the input path: EXECUTE
# right away checks it (the check stops at its fault and keeps it open).
# Usage: command_line.sh PROGRAM
source "$(dirname "$0")/xsession.sh"

fixtures=$(mktemp -d)
trap 'cleanup; rm -rf "$fixtures"' EXIT
printf 'b\na\n' >"$fixtures/unsorted.csv"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help)
[[ $out == "Usage: quernlow [FILE]"* ]] || { echo "--help printed: $out"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)
[ "$out" = "quernlow 1.0" ] || { echo "--version printed: $out"; exit 1; }
echo "--help and --version answer with no display"

for args in "--bogus|unrecognized option '--bogus'" "a.csv b.csv|more than one FILE: 'b.csv'"; do
  rc=0
  # shellcheck disable=SC2086  # the arguments are split on purpose
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" ${args%%|*} 2>&1 >/dev/null) || rc=$?
  [ "$rc" = 2 ] || { echo "${args%%|*} with no display: exit code $rc, expected 2"; exit 1; }
  grep -qF "quernlow: ${args#*|}" <<<"$err" || { echo "${args%%|*} with no display said: $err"; exit 1; }
done
echo "a refused command line exits with 2 with no display"

# No display for the window: said plainly, with the command that needs none, and 2.
nodisplay="quernlow: the window needs a graphical display, and none could be opened"
for display in "" "nohost.invalid:5"; do
  rc=0
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${display:+DISPLAY=$display} \
    timeout 20 "$program" "$fixtures/unsorted.csv" 2>&1 >/dev/null) || rc=$?
  [ "$rc" = 2 ] || { echo "no display ('$display'): exit code $rc, expected 2: $err"; exit 1; }
  want="$nodisplay: ${display:+no display answers at DISPLAY=$display}"
  [ -z "$display" ] && want="$nodisplay: neither DISPLAY nor WAYLAND_DISPLAY is set"
  [ "$err" = "$want
quernlow: quernlow-check checks files without a display: quernlow-check --help" ] ||
    { echo "no display ('$display') said: $err"; exit 1; }
done
echo "with no display the window says so and exits with 2"

start_x
rc=0
err=$(timeout 20 "$program" --bogus 2>&1 >/dev/null) || rc=$?
[ "$rc" = 2 ] || { echo "--bogus: exit code $rc, expected 2"; exit 1; }
grep -qF "quernlow: unrecognized option '--bogus'" <<<"$err" || { echo "--bogus said: $err"; exit 1; }
echo "an unknown option is refused with 2"

start_wm
start_app "$fixtures/unsorted.csv"
await_window
xdotool windowactivate --sync "$window"
xdotool key Tab Tab space  # EXIT -> INPUT-FILE -> EXECUTE, press it
wait_active other >/dev/null
has_open "$fixtures/unsorted.csv" || { echo "the check did not stop in the FILE given"; exit 1; }
echo "EXECUTE checked the FILE given"
xdotool key Return
wait_active is_main >/dev/null
xdotool key shift+Tab shift+Tab space  # EXECUTE -> INPUT-FILE -> EXIT, press it
expect_exit_0
