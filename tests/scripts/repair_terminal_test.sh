#!/usr/bin/env bash
# The repair of a terminal (qor_repair/, installed as qor-repair) against
# what another local user (nobody) left or holds, and a register user's
# program (daemon's) that runs or starts meanwhile: the repair holds the
# terminal's lock, as the kit takes it, for the whole of the terminal's run
# (a program that starts meanwhile is refused), making the lock file the
# kit's way where there is none; a lock file others may open, locked by a
# process of neither root nor the terminal's user, is set aside whole; any
# other lock held refuses the terminal whichever user the run names, and
# says when the terminal holds another register user's lock file or store;
# another user's entry directly in base or log is set aside, a name too long
# for its aside form or one like an earlier run's aside name too; what
# another user left in a user's log directory is named. Two copies may run
# at once.
#   repair_terminal_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
repair() { run_repair "$@"; }
# A second run of the repair for daemon's terminal changes nothing in the
# profile.
second_run_keeps_tree() {
  local first
  first=$(listing "$profile")
  repair 0 "$profile" daemon=1/shop/1
  [ "$first" = "$(listing "$profile")" ] || fail "the second run changed the tree"
}
# An older site below $work/$1: a profile root every user may write, and
# terminal 1 of location shop of partner 1 in it, each open to all as an
# older kit left them, with base and log. $profile and $terminal set.
profile=
terminal=
older_site() {
  mkdir -m 0755 "$work/$1" "$work/$1/var"
  profile=$work/$1/var/qor
  terminal=$profile/1/shop/1
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop" "$terminal" "$terminal/base" "$terminal/log"
}
# The one entry whose name starts with $1.older- (letters perhaps after
# it), in $aside; its stamp in $stamp.
aside=
stamp=
aside_of() {
  local found=("$1".older-*)
  aside=${found[0]}
  stamp=${aside##*.older-}
  stamp=${stamp:0:14}
  [ ${#found[@]} -eq 1 ] && [ -e "$aside" ] && return
  fail "not one entry aside for $1: ${found[*]}"
  return 1
}

# Starts, as the user $1, a process that holds a lock of kind $2 (lockf, or
# ofd: an open file description's) on the file $3, a child of this shell's
# (the trap ends it); returns once it holds it, its PID in $holder.
holder=
hold_lock() {
  local fifo=$work/held
  rm -f "$fifo"
  mkfifo -m 0600 "$fifo"
  setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups /usr/bin/python3 -I -c '
import fcntl, os, signal, struct, sys
kind, path = sys.argv[1:3]
fd = os.open(path, os.O_RDWR)
if kind == "ofd":
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
else:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
os.write(3, b"ready\n")
os.close(3)
signal.pause()
' "$2" "$3" 3>"$fifo" &
  holder=$!
  helpers+=("$holder")
  read -r -t 60 _ <"$fifo" || fail "the lock's holder never got ready"
  rm -f "$fifo"
}
# Ends the last holder started.
let_go() {
  kill "${helpers[-1]}" 2>/dev/null || true
  wait "${helpers[-1]}" 2>/dev/null || true
  unset 'helpers[-1]'
}

# A register program's start at the terminal $1, as the kit takes its lock:
# its turn (this_profile_locked.d/turn), then the lock file, each made where
# missing, never waiting. Says "locked", "refused" (a lock held) or why it
# could not get there. Run as root or with setpriv before it.
kit_start='
import errno, fcntl, os, sys
terminal = sys.argv[1]
def locked(path):
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW, 0o600)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        if error.errno in (errno.EACCES, errno.EAGAIN):
            return False
        raise
    return True
try:
    if not os.path.isdir(terminal + "/this_profile_locked.d"):
        os.mkdir(terminal + "/this_profile_locked.d", 0o700)
    print("locked" if locked(terminal + "/this_profile_locked.d/turn") and
          locked(terminal + "/this_profile_locked") else "refused")
except OSError as error:
    print("not reached:", error.strerror)
'

# The repair run with the arguments given, its standard output a pipe kept
# full, so that it stops at its first line until the pipe is read: then,
# while it runs, a register program of daemon's and one of root's start at
# $terminal (kit_start). What each start said, one a line, in $starts;
# the repair's output in $output; its exit status must be 0.
starts=
repair_held_at_first_line() {
  local said
  said=$(/usr/bin/python3 -I -c '
import fcntl, os, pwd, subprocess, sys, time
start, terminal, command = sys.argv[1], sys.argv[2], sys.argv[3:]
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
repair = subprocess.Popen(command, stdout=write_end, stderr=subprocess.STDOUT)
os.close(write_end)
# Waits for the repair to be held in its write of a line to the full pipe:
# what the kernel says it waits in, on any architecture and under qemu.
while True:
    with open("/proc/%d/wchan" % repair.pid) as waiting:
        if "pipe_write" in waiting.read():
            break
    if repair.poll() is not None:
        sys.exit("the repair ended without a line")
    time.sleep(0.01)
daemon = ["setpriv", "--reuid=daemon", "--regid=%d" % pwd.getpwnam("daemon").pw_gid, "--clear-groups"]
for runner in (daemon, []):
    said = subprocess.run(runner + ["/usr/bin/python3", "-I", "-c", start, terminal], capture_output=True, text=True)
    print(said.stdout.strip() or said.stderr.strip())
with os.fdopen(read_end, "rb") as lines:
    output = lines.read().lstrip(b"-")
print("status", repair.wait())
sys.stdout.flush()
os.write(1, output)
' "$kit_start" "$terminal" "$script" "$@")
  starts=$(head -n 2 <<<"$said")
  output=$(tail -n +4 <<<"$said")
  [ "$(sed -n 3p <<<"$said")" = "status 0" ] || fail "the held repair: $said"
}

# An older terminal with no lock file: the repair takes the lock, made the
# kit's way, before anything else is done, and holds it while it runs, so
# that a register program of daemon's (or root's) that starts meanwhile is
# refused; then the terminal is daemon's, and the next start locks.
lock_made_case() {
  older_site made
  # Closed already: the first line the repair prints is its lock's.
  chmod 0755 "$profile" "$profile/1" "$profile/1/shop"
  as_nobody touch "$terminal/base/nobody.log"
  repair_held_at_first_line "$profile" daemon=1/shop/1
  [ "$starts" = "refused
refused" ] || fail "a program that started while the repair ran: $starts"
  local lock=$terminal/this_profile_locked
  expect "$lock" "daemon 600 regular empty file"
  expect "$lock.d" "daemon 700 directory"
  expect "$lock.d/turn" "daemon 600 regular empty file"
  expect "$terminal" "daemon 700 directory"
  said "qor-repair: $lock.d: made, daemon's, 0700"
  said "qor-repair: $lock.d/turn: made, daemon's, 0600"
  said "qor-repair: $lock: made, daemon's, 0600"
  [ "$(setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups /usr/bin/python3 -I -c "$kit_start" "$terminal")" = locked ] ||
    fail "daemon's program does not lock once the repair ended"
}

# nobody holds a lock of kind $1 on an older kit's lock file, root's,
# 0666: no kit's, it keeps no repair out. It is set aside whole, a fresh
# one of daemon's taken; the terminal is daemon's.
foreign_lock_case() {
  older_site "foreign-$1"
  local lock=$terminal/this_profile_locked
  install -m 0666 /dev/null "$lock"
  hold_lock nobody "$1" "$lock"
  local by="process $holder (nobody)"
  [ "$1" = ofd ] && by="an open file description (no process)"
  repair 0 "$profile" daemon=1/shop/1
  let_go
  aside_of "$lock" || return 0
  expect "$aside" "root 666 regular empty file"
  expect "$lock" "daemon 600 regular empty file"
  expect "$terminal" "daemon 700 directory"
  said "qor-repair: $lock (root's file, 0666): locked by $by, no kit of the terminal's, and others may open it: set aside whole: $aside"
  said "qor-repair: $lock: made, daemon's, 0600"
}

# daemon's program holds the lock of daemon's terminal (its lock file and
# store daemon's, 0600) while root names nobody for it: refused, nothing
# changed, the line saying whose terminal it gives away; its command, run by
# sh as printed once the program ended, gives it to nobody and says so.
given_away_case() {
  older_site given
  chown daemon "$terminal" "$terminal/base" "$terminal/log"
  chmod 0700 "$terminal" "$terminal/base" "$terminal/log"
  local lock=$terminal/this_profile_locked
  install -o daemon -m 0600 /dev/null "$lock"
  sqlite3 "$terminal/base/qor.db3" 'CREATE TABLE operations (text TEXT); INSERT INTO operations VALUES ('"'unsent'"')'
  chown daemon "$terminal/base/qor.db3"
  chmod 0600 "$terminal/base/qor.db3"
  hold_lock daemon lockf "$lock"
  local before
  before=$(listing "$terminal")
  repair 1 "$profile" nobody=1/shop/1
  [ "$before" = "$(listing "$terminal")" ] || fail "the refused run changed the terminal"
  local away="it holds daemon's lock file and daemon's store: giving it to nobody gives daemon's terminal away"
  local command="$script $profile nobody=1/shop/1"
  said "qor-repair: refused: $lock is in use by process $holder (daemon), nothing in $terminal changed; stop it; $away, then run: $command"
  [ "$(sqlite3 "$terminal/base/qor.db3" 'SELECT text FROM operations')" = unsent ] || fail "daemon's store changed"
  let_go
  output=$(sh -c "$command" 2>&1) || fail "sh: $command failed: $output"
  said "qor-repair: $terminal (daemon's directory, 0700): now nobody's, 0700 ($away)"
  expect "$terminal" "nobody 700 directory"
}

# nobody's file with a name of 250 bytes directly in an older base, and in
# log: each set aside whole at a name cut short to fit; a second run
# changes nothing.
long_name_case() {
  older_site long
  local name
  name=$(head -c 250 /dev/zero | tr '\0' n)
  as_nobody touch "$terminal/base/$name" "$terminal/log/$name"
  repair 0 "$profile" daemon=1/shop/1
  local directory found
  for directory in base log; do
    found=$(ls -A "$terminal/$directory")
    grep -qxE "${name:0:227}\.older-[0-9]{14}" <<<"$found" || fail "$directory holds: $found"
    expect "$terminal/$directory/$found" "nobody 644 regular empty file"
    said "qor-repair: $terminal/$directory/$name (nobody's file, 0644): another user's, in the kit's directory: set aside whole: $terminal/$directory/$found"
  done
  second_run_keeps_tree
}

# nobody's directory and file at names like an earlier run's asides,
# directly in an older base and log, open to all: set aside whole as
# another user's; a second run leaves them, named as an earlier run's.
aside_like_case() {
  older_site aside-like
  as_nobody mkdir -m 0777 "$terminal/base/x.older-20200101000000"
  as_nobody touch "$terminal/log/y.older-20200101000000-abcdef"
  repair 0 "$profile" daemon=1/shop/1
  local rows=(base/x.older-20200101000000 "directory, 0777" log/y.older-20200101000000-abcdef "file, 0644") i
  for ((i = 0; i < ${#rows[@]}; i += 2)); do
    aside_of "$terminal/${rows[i]}" || continue
    [ "$(ls -A "${aside%/*}")" = "${aside##*/}" ] || fail "${aside%/*} holds: $(ls -A "${aside%/*}")"
    said "qor-repair: $terminal/${rows[i]} (nobody's ${rows[i + 1]}): another user's, in the kit's directory: set aside whole: $aside"
  done
  second_run_keeps_tree
  said "qor-repair: left as it is in $terminal: $aside (nobody's file, 0644): set aside by an earlier run; root looks at it, then removes it"
}

# A profile's log as a run left it, root's, 0755, but daemon's log
# directory open to all, where nobody left a file and a directory: each
# named, a line each, left as it is; daemon's own file stays; the directory
# is closed.
user_log_case() {
  older_site user-log
  chmod 0755 "$profile"
  local log=$profile/log
  install -d -m 0755 "$log" "$log/root"
  chmod 0700 "$log/root"
  install -d -o daemon -m 0777 "$log/daemon"
  install -o daemon -m 0644 /dev/null "$log/daemon/261214.linqor.daemon.log"
  as_nobody touch "$log/daemon/261214.nobody.log"
  as_nobody mkdir -m 0777 "$log/daemon/theirs"
  repair 0 "$profile" daemon
  expect "$log/daemon" "daemon 700 directory"
  expect "$log/daemon/261214.nobody.log" "nobody 644 regular empty file"
  expect "$log/daemon/261214.linqor.daemon.log" "daemon 644 regular empty file"
  said "qor-repair: $log/daemon/261214.nobody.log (nobody's file, 0644): another user's, in daemon's log directory: left as it is; root looks at it, then removes it"
  said "qor-repair: $log/daemon/theirs (nobody's directory, 0777): another user's, in daemon's log directory: left as it is; root looks at it, then removes it"
}

lock_made_case
foreign_lock_case lockf
foreign_lock_case ofd
given_away_case
long_name_case
aside_like_case
user_log_case
exit $failed
