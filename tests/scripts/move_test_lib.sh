# Sourced by the repair's test scripts, with their arguments (SOURCE_DIR,
# the repair they run and the kit's printer of names): the repair ($script),
# how a name is printed (printable, from standard input), how they say a
# failure and check what stands where, and how they run one case or all
# (a_case, at the end). They need root and the users nobody and daemon.
src=$1
script=$2
printer=$3
printable() { "$printer"; }
# The path on standard input as the repair's lines name it, a word of the
# kit's one maker (RepairWord): plain where it is letters, digits and
# "/._-+,:@%=" alone, not first "-" and last a letter, a digit or "/";
# else as printable writes it, in single quotes ("'" as "'\''").
word() {
  local text
  text=$("$printer")
  if LC_ALL=C grep -qxE '[A-Za-z0-9/._+,:@%=][-A-Za-z0-9/._+,:@%=]*' <<<"$text" &&
    LC_ALL=C grep -qE '[A-Za-z0-9/]$' <<<"$text"; then
    printf '%s\n' "$text"
  else
    printf "'%s'\n" "${text//\'/\'\\\'\'}"
  fi
}
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! id daemon >/dev/null 2>&1; then
  echo "needs root and the users nobody and daemon"
  exit 77
fi
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Whether $1 is a user and group id of no user's: of systemd's range for
# dynamic users, no entry for it in the password or group database.
no_user_id() {
  [ "$1" -ge 61184 ] && [ "$1" -le 65519 ] && ! getent passwd "$1" >/dev/null && ! getent group "$1" >/dev/null
}
# Owner, mode and kind of each entry, as it must stand.
expect() {
  local got
  got=$(stat -c "%U %a %F" -- "$1" 2>&1) || true
  [ "$got" = "$2" ] || fail "$1: $got, not $2"
}
# Fails where the output, $work taken out of it (its random name may hold
# any short word), matches the extended pattern $1: a value said.
unsaid() {
  ! grep -qE "$1" <<<"${output//"$work"/}" || fail "a value is said ($1):
$output"
}
# A line of the last run's output ($output), whole.
said() { grep -qxF "$1" <<<"$output" || fail "no line
$1
in:
$output"; }
# A directory of the script's own ($work), removed at its end with the helper
# processes it started ($helpers) ended first, and what on_exit undoes,
# where the script defines it.
work=$(mktemp -d)
helpers=()
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if declare -F on_exit >/dev/null; then on_exit; fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0711 "$work"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# The repair with the arguments given, its output in $output; its exit
# status must be $1. One that has not ended after minutes (a check another
# user made cost hours) is ended: the bound ends the test, it times nothing.
# Its lines are English, the kit's Russian words in none of them: no test
# gives the repair a name or value with a Cyrillic letter (bytes 0xD0 to
# 0xD3 start every one) to quote.
output=
run_repair() {
  local want=$1 status=0
  shift
  output=$(timeout -s KILL 300 "$script" "$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "the repair exited $status, not $want: $*
$output"
  english "$@"
}
# Runs the command after $1 with its standard output and error a pipe kept
# full, so that it stops at the first line it writes; once the kernel says
# it waits in that write (on any architecture and under qemu), runs the
# shell command $1 (bash: functions and variables exported reach it; with
# $held_since the second, as time() counts it, one before the command
# started), then reads the pipe to its end. What $1 printed in $held_said,
# the command's exit status in $held_status, what it printed in $output.
held_said=
held_status=
held_at_first_line() {
  local action=$1 said
  shift
  said=$(/usr/bin/python3 -I -c '
import fcntl, os, subprocess, sys, time
action, acted, command = sys.argv[1], sys.argv[2], sys.argv[3:]
F_SETPIPE_SZ = 1031
read_end, write_end = os.pipe()
fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
os.set_blocking(write_end, False)
for size in (4096, 1):
    try:
        while True:
            os.write(write_end, b"-" * size)
    except BlockingIOError:
        pass
os.set_blocking(write_end, True)
# From a second before: time() may count a tick behind this clock.
since = int(time.time()) - 1
run = subprocess.Popen(command, stdout=write_end, stderr=subprocess.STDOUT)
os.close(write_end)
# Held in its write of a line to the full pipe: what the kernel says it
# waits in. Bounded: it ends the test, it times nothing.
until = time.monotonic() + 300
while True:
    with open("/proc/%d/wchan" % run.pid) as waiting:
        if "pipe_write" in waiting.read():
            break
    if run.poll() is not None or time.monotonic() > until:
        run.kill()
        sys.exit("it was not held at a line")
    time.sleep(0.01)
with open(acted, "wb") as out:
    subprocess.run(["bash", "-c", action], env=dict(os.environ, held_since=str(since)), stdout=out)
with os.fdopen(read_end, "rb") as lines:
    output = lines.read().lstrip(b"-")
print(run.wait())
sys.stdout.flush()
os.write(1, output)
' "$action" "$work/held.said" "$@") || {
    fail "the held run of $*: $said"
    return 1
  }
  held_said=$(<"$work/held.said")
  held_status=${said%%$'\n'*}
  output=
  [[ $said != *$'\n'* ]] || output=${said#*$'\n'}
}
# Fails where a line of the last run's output is not English (the run's
# arguments after it).
english() {
  ! LC_ALL=C grep -q $'[\xd0-\xd3]' <<<"$output" || fail "a line of the repair's is not English: $*
$output"
}
# The one directory of root's alone (0700) a run made beside $1 (a
# terminal, or a user's log directory) for what other users had in it,
# $1.older-<stamp>, in $roots.
roots=
roots_of() {
  local found=("$1".older-*)
  roots=${found[0]}
  if [ ${#found[@]} -eq 1 ] && [ -d "$roots" ]; then
    expect "$roots" "root 700 directory"
    return
  fi
  fail "not one directory of root's beside $1: ${found[*]}"
  return 1
}
# Owner, mode and kind of what lies below each directory given, and the
# directory itself.
listing() { find "$@" -printf '%p %u %m %y\n' | sort; }
# The script's cases, each a line of its own, which CMake reads to make each
# case a test (tests/scripts/CMakeLists.txt):
#   a_case [--shares=RESOURCE] NAME FUNCTION [ARGUMENT]...
# runs FUNCTION with its arguments as the case NAME, when the run was asked
# for that case or for none (ask_case); --shares names what the case uses
# that is the whole machine's, so that CTest runs no two cases sharing it
# at once. cases_end ends the script with its verdict.
asked=
asked_ran=0
# The case the run was asked for: the argument after the script's usual
# ones, if any.
ask_case() {
  [ $# -le 1 ] || {
    echo "one case at most, not: $*"
    exit 2
  }
  asked=${1-}
}
a_case() {
  [[ $1 != --shares=* ]] || shift
  local name=$1
  shift
  [ -z "$asked" ] || [ "$asked" = "$name" ] || return 0
  asked_ran=1
  "$@"
}
cases_end() {
  if [ -n "$asked" ] && [ "$asked_ran" -eq 0 ]; then
    echo "no case $asked in $0"
    exit 2
  fi
  exit "$failed"
}
