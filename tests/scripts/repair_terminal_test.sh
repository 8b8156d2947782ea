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
# for its aside form too, but one at an aside name is named as left, never
# set aside again; what another user left in a user's log directory is
# named. Another user's lock
# file is never opened, so that a lease on it keeps no repair out; a lease
# on the user's own, or on its turn, refuses the terminal, its holder named
# and never told to let go. A link of root's
# or the user's on a terminal's way is refused, nothing made at its name.
# Each refusal's command, run by sh as printed once its cause is put right,
# ends in a start of the user's program. A terminal on another file system
# than the profile root's, or a directory on its way, or its base or log
# there, is refused, the mount point named, and so is the profile's shared
# log there. Two copies may run at once.
#   repair_terminal_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL [CASE]
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
ask_case "${@:4}"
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
# ofd: an open file description's; or lease: a write lease, which an open of
# the file by any other process waits for; or read-lease: a read lease,
# which an open for writing waits for) on the file $3, a child of this
# shell's (the trap ends it); returns once it holds it, its PID in $holder,
# the file's inode in $held.
# A lease's holder leaves SIGIO at its default, as a program that never
# asked for it does: told to let go, it would end.
holder=
held=
hold_lock() {
  local fifo=$work/held
  rm -f "$fifo"
  mkfifo -m 0600 "$fifo"
  setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups /usr/bin/python3 -I -c '
import fcntl, os, signal, struct, sys
kind, path = sys.argv[1:3]
fd = os.open(path, os.O_RDWR if kind in ("lockf", "ofd") else os.O_RDONLY)
if kind in ("lease", "read-lease"):
    F_SETLEASE = 1024
    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_RDLCK if kind == "read-lease" else fcntl.F_WRLCK)
elif kind == "ofd":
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
  held=$(stat -c %i "$3")
}
# The last holder started still holds its lease, never told to let go (the
# kernel's table says ACTIVE, not BREAKING): told, it would have ended, and
# its lease with it.
still_leased() {
  grep -qE "^[0-9]+: LEASE +ACTIVE +(READ|WRITE) +$holder [0-9a-f]+:[0-9a-f]+:$held " /proc/locks ||
    fail "the lease of process $holder was broken: $(grep -w "$holder" /proc/locks)"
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

# A register program of the user $1 starts at the terminal $2 (kit_start)
# and locks it.
starts_as() {
  local said
  said=$(setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups /usr/bin/python3 -I -c "$kit_start" "$2")
  [ "$said" = locked ] || fail "$1's program at $2: $said"
}
# How many rows the store $1 holds.
row_count() { sqlite3 -readonly "$1" 'SELECT count(*) FROM operations' 2>&1; }
# A store at $1 (its directory's there) with the rows $2 and $3, root's,
# 0666, as an older kit left it.
older_store_at() {
  sqlite3 "$1" "CREATE TABLE operations (text TEXT); INSERT INTO operations VALUES ('$2'), ('$3')"
  chmod 0666 "$1"
}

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
  starts_as daemon "$terminal"
}

# nobody holds a lock of kind $1 on an older kit's lock file, root's,
# 0666: no kit's, it keeps no repair out. It is set aside whole, a fresh
# one of daemon's taken, and named as this run's aside; the terminal is
# daemon's.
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
  said "qor-repair: left as it is in $terminal: $aside (root's file, 0666): set aside by this run; root looks at it, then removes it"
}

# daemon's program holds the lock of daemon's terminal (its lock file and
# store daemon's, 0600) while root names nobody for it: refused, nothing
# changed, the line saying whose terminal it gives away; its command, run by
# sh as printed once the program ended, sets daemon's lock file and base
# aside whole, every row of the store kept, and gives the terminal to
# nobody, whose program starts.
given_away_case() {
  older_site given
  chown daemon "$terminal" "$terminal/base" "$terminal/log"
  chmod 0700 "$terminal" "$terminal/base" "$terminal/log"
  local lock=$terminal/this_profile_locked
  install -o daemon -m 0600 /dev/null "$lock"
  older_store_at "$terminal/base/qor.db3" unsent-one unsent-two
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
  [ "$(row_count "$terminal/base/qor.db3")" = 2 ] || fail "daemon's store holds $(row_count "$terminal/base/qor.db3") rows"
  let_go
  output=$(sh -c "$command" 2>&1) || fail "sh: $command failed: $output"
  aside_of "$terminal/base" || return 0
  expect "$aside/qor.db3" "daemon 600 regular file"
  [ "$(row_count "$aside/qor.db3")" = 2 ] || fail "daemon's store set aside holds $(row_count "$aside/qor.db3") rows"
  said "qor-repair: $terminal/base (daemon's directory, 0700): another user's: set aside whole: $aside"
  aside_of "$lock" && said "qor-repair: $lock (daemon's file, 0600): another user's: set aside whole: $aside"
  # What it held of daemon's is set aside: it holds none of it now.
  said "qor-repair: $terminal (daemon's directory, 0700): now nobody's, 0700"
  expect "$terminal" "nobody 700 directory"
  starts_as nobody "$terminal"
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
# directly in an older base and log, open to all: named as left, as an
# earlier run's aside or so named by their owner, never renamed.
# nobody's notes.txt beside them is set aside; once daemon opens base to
# all again, a second run names that aside as left, never setting it aside
# again.
aside_like_case() {
  older_site aside-like
  as_nobody mkdir -m 0777 "$terminal/base/x.older-20200101000000"
  as_nobody touch "$terminal/log/y.older-20200101000000-abcdef" "$terminal/base/notes.txt"
  repair 0 "$profile" daemon=1/shop/1
  local rows=(base/x.older-20200101000000 "directory, 0777" log/y.older-20200101000000-abcdef "file, 0644") i
  for ((i = 0; i < ${#rows[@]}; i += 2)); do
    [ -e "$terminal/${rows[i]}" ] || fail "$terminal/${rows[i]} was renamed: $(ls -A "$terminal/${rows[i]%/*}")"
    said "qor-repair: left as it is in $terminal: $terminal/${rows[i]} (nobody's ${rows[i + 1]}): set aside by an earlier run, or so named by its owner; root looks at it, then removes it"
  done
  aside_of "$terminal/base/notes.txt" || return 0
  said "qor-repair: $terminal/base/notes.txt (nobody's file, 0644): another user's, in the kit's directory: set aside whole: $aside"
  setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups chmod 0777 "$terminal/base"
  repair 0 "$profile" daemon=1/shop/1
  [ -e "$aside" ] || fail "$aside was set aside again: $(ls -A "$terminal/base")"
  said "qor-repair: left as it is in $terminal: $aside (nobody's file, 0644): set aside by an earlier run, or so named by its owner; root looks at it, then removes it"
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
  said "qor-repair: $log/daemon/261214.nobody.log (nobody's file, 0644): another user's, in daemon's log directory: left as it is, its owner's, for root to look at"
  said "qor-repair: $log/daemon/theirs (nobody's directory, 0777): another user's, in daemon's log directory: left as it is, its owner's, for root to look at"
}

# A lease of kind $3 (hold_lock's) on the lock file of daemon's older
# terminal (root's, 0777), or on its turn ($2: lock or turn), held by a
# process of its owner's ($1): nobody's lock file, made where an older kit
# left none (nobody's file, 0644), is never opened, so the lease stays
# whole and the file is set aside as another user's, the last line saying
# nothing of it; daemon's own (its lock file 0666; its turn 0600, in its
# own 0700 directory) refuses the terminal, the holder named, nothing
# changed, and its command, run by sh as printed once the holder let go,
# closes the lock file (0600), its line saying so. Either way the holder is
# never told to let go: it runs on, its lease whole. Then daemon's program
# starts.
lease_case() {
  older_site "lease-$1-$2-$3"
  local lock=$terminal/this_profile_locked leased
  leased=$lock
  if [ "$1" = nobody ]; then
    as_nobody touch "$lock"
  else
    install -o daemon -m 0666 /dev/null "$lock"
  fi
  if [ "$2" = turn ]; then
    install -d -o daemon -m 0700 "$lock.d"
    install -o daemon -m 0600 /dev/null "$lock.d/turn"
    leased=$lock.d/turn
  fi
  hold_lock "$1" "$3" "$leased"
  local command="$script $profile daemon=1/shop/1" before
  case $1 in
    nobody)
      repair 0 "$profile" daemon=1/shop/1
      still_leased
      aside_of "$lock" || return 0
      expect "$aside" "nobody 644 regular empty file"
      said "qor-repair: $lock (nobody's file, 0644): another user's: set aside whole: $aside"
      said "qor-repair: $terminal (root's directory, 0777): now daemon's, 0700"
      ;;
    daemon)
      before=$(listing "$terminal")
      repair 1 "$profile" daemon=1/shop/1
      still_leased
      [ "$before" = "$(listing "$terminal")" ] || fail "the refused run changed the terminal"
      said "qor-repair: refused: $leased is in use by process $holder (daemon), which holds a lease on it, nothing in $terminal changed; stop it, then run: $command"
      let_go
      output=$(sh -c "$command" 2>&1) || fail "sh: $command failed: $output"
      expect "$lock" "daemon 600 regular empty file"
      said "qor-repair: $lock (daemon's file, 0666): now daemon's, 0600"
      ;;
  esac
  expect "$lock" "daemon 600 regular empty file"
  starts_as daemon "$terminal"
}

# A lease on daemon's own store (0644, as an older kit left it), held by a
# process of daemon's: the store alone is refused, its holder named and
# nothing at its names changed, with the same words as the lock file's
# lease; the rest of the terminal is daemon's. Its command, run by sh as
# printed once the holder let go, puts a private checked copy in its place.
store_lease_case() {
  older_site store-lease
  local store=$terminal/base/qor.db3 command="$script $profile daemon=1/shop/1"
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1])
connection.execute("CREATE TABLE operations (text TEXT)")
connection.execute("INSERT INTO operations VALUES (\"kept\")")
connection.commit()
' "$store"
  chown daemon "$store" && chmod 0644 "$store"
  hold_lock daemon lease "$store"
  local before
  before=$(stat -c '%i %s %Y %a %U' "$store")
  repair 1 "$profile" daemon=1/shop/1
  said "qor-repair: refused: $store (daemon's file, 0644): its copy was not made ($store: in use by process $holder (daemon), which holds a lease on it: an open would wait for it to let go): nothing at the store's names changed; stop it, then run: $command"
  still_leased
  [ "$before" = "$(stat -c '%i %s %Y %a %U' "$store")" ] || fail "the refused store changed"
  expect "$terminal" "daemon 700 directory"
  let_go
  output=$(sh -c "$command" 2>&1) || fail "sh: $command failed: $output"
  expect "$store" "daemon 600 regular file"
  [ "$(/usr/bin/python3 -I -c 'import sqlite3, sys; print(sqlite3.connect("file:" + sys.argv[1] + "?immutable=1", uri=True).execute("SELECT text FROM operations").fetchone()[0])' "$store")" = kept ] ||
    fail "the store's row is not in its copy"
}

# A link of $1's (root's, or daemon's own) at $2 in an older profile,
# leading to $3 beside it, where the site's data lies: the terminals named
# after it, each with a store of two rows, as an older kit left them. The
# repair of each is refused, the link and where it leads named, nothing made
# at its name and nothing behind it changed. Once the directory is moved
# into its place, as the line says, each refusal's command, run by sh as
# printed, ends in a start of its user's program, every row in its store.
own_link_case() {
  local owner=$1 link=$2 target=$3 named
  shift 3
  older_site "link-$owner"
  for named in "$@"; do
    install -d -m 0777 "$profile/${named#*=}" "$profile/${named#*=}/base"
    older_store_at "$profile/${named#*=}/base/qor.db3" "row-of-${named%=*}" second-row
  done
  local real=$profile/${link%/*}/$target
  mv -T "$profile/$link" "$real"
  setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups ln -s "$target" "$profile/$link"
  # What is in it; the location's directory itself is closed as every one is.
  local before was
  before=$(listing "$real"/*)
  was=$(stat -c "%i %U %N" "$profile/$link")
  repair 1 "$profile" "$@"
  [ "$before" = "$(listing "$real"/*)" ] || fail "behind $profile/$link:
$before
$(listing "$real"/*)"
  [ "$was" = "$(stat -c "%i %U %N" "$profile/$link")" ] || fail "$profile/$link: $(stat -c "%i %U %N" "$profile/$link"), not $was"
  ! compgen -G "$profile/$link.older-*" >/dev/null || fail "$profile/$link is set aside"
  for named in "$@"; do
    said "qor-repair: refused: $profile/$link ($owner's symbolic link, 0777) leads to \"$target\", where the site's data may lie: it is not followed and nothing is made at its name; move the directory it leads to into its place, then run: $script $profile $named"
  done
  rm "$profile/$link"
  mv -T "$real" "$profile/$link"
  local said_by store
  for named in "$@"; do
    said_by=$(sh -c "$script $profile $named" 2>&1) || fail "sh: $script $profile $named failed: $said_by"
    store=$profile/${named#*=}/base/qor.db3
    expect "$store" "${named%=*} 600 regular file"
    [ "$(row_count "$store")" = 2 ] || fail "$store holds $(row_count "$store") rows"
    starts_as "${named%=*}" "$profile/${named#*=}"
  done
}

# An older kit's turn directory of daemon's that others may open (0777, its
# turn 0666) and lock file of daemon's, 0666: the directory is set aside
# whole, its mode kept, and named as this run's aside; the lock file,
# taken, is closed (0600) and said so. A second run changes nothing.
older_turn_case() {
  older_site turn
  local lock=$terminal/this_profile_locked
  install -d -o daemon -m 0777 "$lock.d"
  install -o daemon -m 0666 /dev/null "$lock.d/turn"
  install -o daemon -m 0666 /dev/null "$lock"
  repair 0 "$profile" daemon=1/shop/1
  aside_of "$lock.d" || return 0
  expect "$aside" "daemon 777 directory"
  expect "$aside/turn" "daemon 666 regular empty file"
  said "qor-repair: $lock.d (daemon's directory, 0777): others may open it: set aside whole: $aside"
  said "qor-repair: left as it is in $terminal: $aside (daemon's directory, 0777): set aside by this run; root looks at it, then removes it"
  ! grep -qF "earlier run" <<<"$output" || fail "this run's aside is said as an earlier run's:
$output"
  expect "$lock" "daemon 600 regular empty file"
  said "qor-repair: $lock (daemon's file, 0666): now daemon's, 0600"
  second_run_keeps_tree
  starts_as daemon "$terminal"
}

# The README's shell block for a mount the repair refuses (the one that
# unmounts "$m"), as a rendered view gives it: its fence's indent off each
# line; empty when there is none.
readme_mount_block() {
  awk '/^ *```sh$/ { indent = index($0, "`") - 1; block = ""; inside = 1; next }
    inside && /^ *```$/ { if (block ~ /umount "\$m"/) { printf "%s", block; exit } inside = 0; next }
    inside { block = block substr($0, indent + 1) "\n" }' "$src/README.md"
}

# Another file system (a tmpfs, 0777) mounted at $1 below the profile: on
# a terminal's way, at the terminal, or at its base or log, daemon's store
# (0666) in its base; or at the profile's shared log. The repair, which
# puts things right only by renames on the profile root's file system,
# refuses it: exit 1, the mount point named, nothing in $2 (below the
# profile) changed, and the line ends in the README's way out: "m=" and the
# mount point, which pasted into sh as printed sets m to it. Run as printed
# again while the mount stands, the repair refuses alike; that "m=…", then
# the README's block pasted unedited, puts what the mount holds at its name
# (what it hid in "$m.hidden"), and the run again repairs the terminal,
# whose program then starts, its store's rows kept.
other_mount_case() {
  older_site "mount-${1//\//-}"
  local point=$profile/$1 unchanged=$profile/$2 command="$script $profile daemon=1/shop/1" before line assignment
  local block
  block=$(readme_mount_block)
  [ -n "$block" ] || fail "README.md: no block that unmounts \"\$m\""
  mkdir -p -m 0777 "$point"
  install -m 0644 /dev/null "$point/hidden-by-the-mount"
  if ! mount -t tmpfs -o mode=0777,size=4m qor-repair-test "$point" 2>/dev/null; then
    echo "SKIPPED: another file system at $1: mount refused"
    return
  fi
  mounted+=("$point")
  install -d -m 0777 "$terminal" "$terminal/base" "$terminal/log"
  older_store_at "$terminal/base/qor.db3" row-one row-two
  chown daemon "$terminal/base/qor.db3"
  before=$(listing "$unchanged")
  repair 1 "$profile" daemon=1/shop/1
  line="qor-repair: refused: $point: another file system is mounted there, not the profile root's, where the repair makes and renames what it puts right: nothing in $unchanged changed; take its line out of /etc/fstab, then, as the README's \"Moving from an older kit\" says, run this, then its block for the mount, then this run again: m=$point"
  said "$line"
  [ "$before" = "$(listing "$unchanged")" ] || fail "the refused run changed $unchanged"
  local status=0
  output=$(sh -c "$command" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "sh: $command exited $status while $point is mounted: $output"
  # From "m=" to the end of the line, then the block, as root pastes them.
  assignment=${line:${#line}-${#point}-2}
  [ "$(printf '%s\nprintf %%s "$m"\n' "$assignment" | dash)" = "$point" ] || fail "dash: $assignment sets no m=$point"
  status=0
  output=$(printf '%s\n%s\n' "$assignment" "$block" | sh 2>&1) || status=$?
  [ "$status" = 0 ] || fail "the README's block for $point exited $status: $output"
  unset 'mounted[-1]'
  [ -e "$point.hidden/hidden-by-the-mount" ] || fail "what the mount hid is not in $point.hidden"
  [ ! -e "$point.copy" ] || fail "the block left $point.copy"
  output=$(sh -c "$command" 2>&1) || fail "sh: $command failed after the README's block: $output"
  expect "$terminal" "daemon 700 directory"
  [ "$(row_count "$terminal/base/qor.db3")" = 2 ] || fail "the store's rows: $(row_count "$terminal/base/qor.db3")"
  starts_as daemon "$terminal"
}
# The mounts other_mount_case made and has not unmounted yet.
mounted=()
on_exit() {
  local point
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || true; done
}

a_case lock_made lock_made_case
a_case foreign_lock_lockf foreign_lock_case lockf
a_case foreign_lock_ofd foreign_lock_case ofd
a_case given_away given_away_case
a_case long_name long_name_case
a_case aside_like aside_like_case
a_case user_log user_log_case
a_case lease_nobody_lock lease_case nobody lock lease
a_case lease_daemon_lock lease_case daemon lock lease
a_case read_lease_daemon_lock lease_case daemon lock read-lease
a_case read_lease_daemon_turn lease_case daemon turn read-lease
a_case lease_daemon_turn lease_case daemon turn lease
a_case store_lease store_lease_case
a_case own_link_root own_link_case root 1/shop shop-real daemon=1/shop/1 nobody=1/shop/2
a_case own_link_daemon own_link_case daemon 1/shop/1 1-real daemon=1/shop/1
a_case older_turn older_turn_case
a_case mount_at_location other_mount_case 1/shop 1/shop/1
a_case mount_at_terminal other_mount_case 1/shop/1 1/shop/1
a_case mount_at_base other_mount_case 1/shop/1/base 1/shop/1
a_case mount_at_terminal_log other_mount_case 1/shop/1/log 1/shop/1
a_case mount_at_shared_log other_mount_case log log
cases_end
