#!/usr/bin/env bash
# Runs a command as a loaded machine would: pinned to one core (the first
# this script may use), with four busy loops pinned beside it, which end
# with the command. Whatever the command starts stays on that core. A test
# that waits for a line or a process with a bound that is really a guess of
# time, or that reads a pipe through a buffer beside a select, fails here.
#   bash scripts/on-busy-core.sh COMMAND [ARGUMENT]...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT]..." >&2; exit 2; }
# The first core of this process's list: "0-3,6" gives 0.
cores=$(taskset -pc $$)
core=${cores##*: }
core=${core%%[,-]*}
loops=()
stop_loops() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
}
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in 1 2 3 4; do
  taskset -c "$core" sh -c 'while :; do :; done' &
  loops+=($!)
done
status=0
taskset -c "$core" "$@" || status=$?
exit "$status"
