# Sourced by the repair's test scripts: how they say a failure and check
# what stands where.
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
