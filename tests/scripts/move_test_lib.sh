# Sourced by the repair's test scripts, with their arguments (SOURCE_DIR,
# the repair they run and the kit's printer of names): the repair ($script),
# how a name is printed (printable, from standard input), how they say a
# failure and check what stands where. They need root and the users nobody
# and daemon.
src=$1
script=$2
printer=$3
printable() { "$printer"; }
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! id daemon >/dev/null 2>&1; then
  echo "needs root and the users nobody and daemon"
  exit 77
fi
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Owner, mode and kind of each entry, as it must stand.
expect() {
  local got
  got=$(stat -c "%U %a %F" -- "$1" 2>&1) || true
  [ "$got" = "$2" ] || fail "$1: $got, not $2"
}
# A line of the last run's output ($output), whole.
said() { grep -qxF "$1" <<<"$output" || fail "no line
$1
in:
$output"; }
