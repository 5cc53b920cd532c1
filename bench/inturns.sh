# Sourced by bench/compare and bench/floor: times the commands of the array
# `cmds` (shell text, each run with eval) RUNS times in turns, one of each
# per round, so that a busy moment of the machine falls on all of them
# alike, and sets med[i] to the median wall time of cmds[i] in seconds.
# Each command is timed as a whole, pipes and processes included.  A
# command that fails ends the script with its text.
#
#   inturns RUNS [BEFORE]     BEFORE: shell text run (untimed) before each command
inturns() {
  local runs=$1 before=${2:-} r i t0 t1
  local -A times=()
  for ((r = 0; r < runs; r++)); do
    for i in "${!cmds[@]}"; do
      [ -z "$before" ] || eval "$before"
      t0=${EPOCHREALTIME/./}
      eval "${cmds[$i]}" || { echo "${0##*/}: ${cmds[$i]} failed" >&2; exit 1; }
      t1=${EPOCHREALTIME/./}
      times[$i]+="$((t1 - t0)) "
    done
  done
  med=()
  for i in "${!cmds[@]}"; do
    med[i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | sort -n |
      awk '{a[NR] = $1} END {m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6}')
  done
}
