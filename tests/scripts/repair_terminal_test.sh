#!/usr/bin/env bash
# The repair of a terminal (qor_repair/, installed as qor-repair) against
# what another local user (nobody) left or holds, and a register user's
# program (daemon's) that runs or starts meanwhile: the repair holds the
# terminal's lock, as the kit takes it, for the whole of the terminal's run
# (a program that starts meanwhile is refused), making the lock file the
# kit's way where there is none; a lock file others may open, locked by a
# process of neither root nor the terminal's user, is set aside whole; any
# other lock held refuses the terminal whichever user the run names.
# Another register user's terminal (its directory that user's, or root's
# closed one holding that user's store) is refused whatever command names
# the user, nothing in it changed, the line saying whose it is and giving
# the command that repairs it for that user (none where its entries are
# more than one user's); only --hand-over, which no
# printed command carries, gives it to the user named, what the other user
# had in it set aside where only root reaches it. Every entry of another
# user's in a terminal (directly in base or log, a name too long for an
# aside form, one at an aside name) or in a user's log directory is set
# aside whole, under its own name, in a directory of root's alone beside
# it, never left in a directory the user is given; the user's own at an
# aside name is named as left, never set aside again. Another user's lock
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
# The run the further arguments ask, refused (exit 1), $1's listing the
# same after it.
refused_unchanged() {
  local dir=$1 before
  shift
  before=$(listing "$dir")
  repair 1 "$@"
  [ "$before" = "$(listing "$dir")" ] || fail "the refused run changed $dir"
}
# An older site below $work/$1 (older_site) whose terminal and log are
# root's, closed to others (0755), its base closed (0700) holding daemon's
# store (0600) with the rows $2 and $3.
daemons_store_in_roots_terminal() {
  older_site "$1"
  chmod 0755 "$terminal" "$terminal/log"
  chmod 0700 "$terminal/base"
  older_store_at "$terminal/base/qor.db3" "$2" "$3"
  chown daemon "$terminal/base/qor.db3"
  chmod 0600 "$terminal/base/qor.db3"
}

# While a repair is held: a register program of daemon's, then one of
# root's, starts at $terminal (kit_start); what each said, a line each.
starts_while_held() {
  local runner said
  for runner in "setpriv --reuid=daemon --regid=$(id -g daemon) --clear-groups" ""; do
    # shellcheck disable=SC2086
    said=$($runner /usr/bin/python3 -I -c "$kit_start" "$terminal" 2>"$work/start.err") || true
    [ -n "$said" ] || said=$(<"$work/start.err")
    echo "$said"
  done
}
# The repair run with the arguments given, held at its first line
# (held_at_first_line) while a register program of daemon's and one of
# root's start at $terminal. What each start said, one a line, in $starts;
# the repair's output in $output; its exit status must be 0.
starts=
repair_held_at_first_line() {
  export kit_start terminal work
  export -f starts_while_held
  held_at_first_line starts_while_held "$script" "$@" || return 0
  starts=$held_said
  [ "$held_status" = 0 ] || fail "the held repair exited $held_status: $starts
$output"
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

# A terminal of daemon's as its kit keeps it (its directory, base and log
# 0700, its lock file, turn and store 0600, daemon's; two rows in the
# store), under $1.
daemons_terminal() {
  older_site "$1"
  chown daemon "$terminal" "$terminal/base" "$terminal/log"
  chmod 0700 "$terminal" "$terminal/base" "$terminal/log"
  local lock=$terminal/this_profile_locked
  install -o daemon -m 0600 /dev/null "$lock"
  install -d -o daemon -m 0700 "$lock.d"
  install -o daemon -m 0600 /dev/null "$lock.d/turn"
  install -o daemon -m 0600 /dev/null "$terminal/log/261217.linqor.daemon.log"
  older_store_at "$terminal/base/qor.db3" unsent-one unsent-two
  chown daemon "$terminal/base/qor.db3"
  chmod 0600 "$terminal/base/qor.db3"
}
# The line refusing daemon's terminal to nobody: whose it is ($1: what is
# daemon's), and the run that repairs it for daemon.
daemons_refusal() {
  echo "qor-repair: refused: $terminal ($2): $1: daemon's terminal, not nobody's: the repair never hands one user's terminal to another: nothing in it changed; to repair it for daemon, whose it is, run: $script $profile daemon=1/shop/1"
}

# daemon's run, by sh as printed, keeps the terminal daemon's, every row
# in its store, and daemon's program starts.
daemons_run_keeps_it() {
  output=$(sh -c "$script $profile daemon=1/shop/1" 2>&1) || fail "sh: daemon's run failed: $output"
  expect "$terminal" "daemon 700 directory"
  expect "$terminal/base/qor.db3" "daemon 600 regular file"
  [ "$(row_count "$terminal/base/qor.db3")" = 2 ] || fail "daemon's store holds $(row_count "$terminal/base/qor.db3") rows"
  starts_as daemon "$terminal"
}

# daemon's program runs on daemon's terminal while root names nobody for
# it: refused, nothing changed, the line saying whose terminal it is and
# giving daemon's run; with --hand-over too it is refused, the program
# named, its command carrying no --hand-over. Once the program ended,
# daemon's run, by sh as printed, keeps the terminal daemon's, every row
# in its store, and daemon's program starts.
another_users_terminal_case() {
  daemons_terminal live
  local lock=$terminal/this_profile_locked before
  hold_lock daemon lockf "$lock"
  refused_unchanged "$terminal" "$profile" nobody=1/shop/1
  before=$(listing "$terminal")
  said "$(daemons_refusal "its directory, base, log, lock file, lock's turn and store are daemon's" "daemon's directory, 0700")"
  ! compgen -G "$terminal.older-*" >/dev/null || fail "something was set aside beside $terminal"
  repair 1 --hand-over "$profile" nobody=1/shop/1
  [ "$before" = "$(listing "$terminal")" ] || fail "the refused hand-over changed the terminal"
  said "qor-repair: refused: $lock is in use by process $holder (daemon), nothing in $terminal changed; stop it, then run: $script $profile nobody=1/shop/1"
  ! grep -q -- --hand-over <<<"$output" || fail "a line carries --hand-over:
$output"
  [ "$(row_count "$terminal/base/qor.db3")" = 2 ] || fail "daemon's store holds $(row_count "$terminal/base/qor.db3") rows"
  let_go
  daemons_run_keeps_it
}

# A terminal of root's closed to others (root made it; 0755), its base of
# root's (0700) holding daemon's store (0600, two rows): daemon's terminal,
# refused to nobody, nothing changed; daemon's run, by sh as printed, makes
# it daemon's, every row kept in its store, and daemon's program starts.
another_users_store_case() {
  daemons_store_in_roots_terminal store-inside unsent-one unsent-two
  refused_unchanged "$terminal" "$profile" nobody=1/shop/1
  said "$(daemons_refusal "its store is daemon's" "root's directory, 0755")"
  daemons_run_keeps_it
}

# daemon's terminal, no program of daemon's running, given to nobody with
# --hand-over: said, and everything of daemon's in it (base with its store,
# log, lock file, turn) set aside whole, still daemon's, where only root
# reaches it: in a directory of root's alone (0700) beside the terminal,
# under the same names, every row of the store there. The terminal is
# nobody's, whose program starts; daemon's program reaches nothing of it.
# A second run (no --hand-over) changes nothing.
hand_over_case() {
  daemons_terminal hand-over
  # A refusal of the whole run prints it without --hand-over.
  repair 1 --hand-over "$work/none/qor" nobody=1/shop/1
  grep -qE "then run: $script $work/none/qor nobody=1/shop/1\$" <<<"$output" ||
    fail "no command for the run without --hand-over: $output"
  ! grep -q -- --hand-over <<<"$output" || fail "a line carries --hand-over: $output"
  repair 0 --hand-over "$profile" nobody=1/shop/1
  roots_of "$terminal" || return 0
  said "qor-repair: $terminal (daemon's directory, 0700): its directory, base, log, lock file, lock's turn and store are daemon's: given to nobody, as --hand-over asks: what is another user's in it is set aside where only root reaches it"
  local rows=(base "directory, 0700" log "directory, 0700" this_profile_locked "file, 0600" this_profile_locked.d "directory, 0700") i
  for ((i = 0; i < ${#rows[@]}; i += 2)); do
    said "qor-repair: $terminal/${rows[i]} (daemon's ${rows[i + 1]}): another user's: set aside whole where only root reaches it: $roots/${rows[i]}"
  done
  expect "$roots/base" "daemon 700 directory"
  expect "$roots/base/qor.db3" "daemon 600 regular file"
  expect "$roots/log/261217.linqor.daemon.log" "daemon 600 regular empty file"
  expect "$roots/this_profile_locked" "daemon 600 regular empty file"
  [ "$(row_count "$roots/base/qor.db3")" = 2 ] || fail "daemon's store set aside holds $(row_count "$roots/base/qor.db3") rows"
  said "qor-repair: $terminal (daemon's directory, 0700): now nobody's, 0700"
  expect "$terminal" "nobody 700 directory"
  [ -z "$(find "$terminal" ! -user nobody)" ] || fail "not nobody's in $terminal: $(find "$terminal" ! -user nobody)"
  starts_as nobody "$terminal"
  local daemons
  daemons=$(setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups /usr/bin/python3 -I -c "$kit_start" "$roots")
  [ "$daemons" = "not reached: Permission denied" ] || fail "daemon's program beside the terminal: $daemons"
  local first
  first=$(listing "$profile")
  repair 0 "$profile" nobody=1/shop/1
  [ "$first" = "$(listing "$profile")" ] || fail "the second run changed the tree"
}

# A terminal of root's closed to others (0755), nobody's base (0700) in it
# holding daemon's store (0600, two rows): no one user's terminal, refused
# to nobody with no command, nothing changed. Given to nobody with
# --hand-over: daemon's store goes where only root reaches it, every row
# kept; nobody's base stays nobody's, and nobody's program starts.
mixed_terminal_case() {
  daemons_store_in_roots_terminal mixed daemons-one daemons-two
  chown nobody "$terminal/base"
  refused_unchanged "$terminal" "$profile" nobody=1/shop/1
  said "qor-repair: refused: $terminal (root's directory, 0755): its store is daemon's: no one user's terminal: the repair never hands one user's terminal to another: nothing in it changed; root looks at what it holds"
  repair 0 --hand-over "$profile" nobody=1/shop/1
  roots_of "$terminal" || return 0
  said "qor-repair: $terminal (root's directory, 0755): its store is daemon's: given to nobody, as --hand-over asks: what is another user's in it is set aside where only root reaches it"
  expect "$roots/base/qor.db3" "daemon 600 regular file"
  [ "$(row_count "$roots/base/qor.db3")" = 2 ] || fail "daemon's store set aside holds $(row_count "$roots/base/qor.db3") rows"
  expect "$terminal/base" "nobody 700 directory"
  [ -z "$(find "$terminal" ! -user nobody)" ] || fail "not nobody's in $terminal: $(find "$terminal" ! -user nobody)"
  starts_as nobody "$terminal"
}

# nobody's own terminal (0700), its base nobody's too, holding daemon's
# store (0600, two rows), which an older kit's open tree let daemon's
# program write: nobody's terminal, repaired for nobody; daemon's store is
# never nobody's to move or read: set aside whole where only root reaches
# it, every row kept, and nobody's program starts on a fresh store.
others_store_case() {
  older_site others-store
  chown nobody "$terminal" "$terminal/base" "$terminal/log"
  chmod 0700 "$terminal" "$terminal/base" "$terminal/log"
  older_store_at "$terminal/base/qor.db3" daemons-one daemons-two
  chown daemon "$terminal/base/qor.db3"
  chmod 0600 "$terminal/base/qor.db3"
  repair 0 "$profile" nobody=1/shop/1
  roots_of "$terminal" || return 0
  said "qor-repair: $terminal/base/qor.db3 (daemon's file, 0600): the store is another user's, never copied in: the kit makes its own: set aside whole where only root reaches it: $roots/base/qor.db3"
  expect "$roots/base" "root 700 directory"
  expect "$roots/base/qor.db3" "daemon 600 regular file"
  [ "$(row_count "$roots/base/qor.db3")" = 2 ] || fail "daemon's store set aside holds $(row_count "$roots/base/qor.db3") rows"
  [ -z "$(find "$terminal" ! -user nobody)" ] || fail "not nobody's in $terminal: $(find "$terminal" ! -user nobody)"
  starts_as nobody "$terminal"
}

# nobody's file with a name of 250 bytes directly in an older base, and in
# log: each set aside whole, its name kept, where only root reaches it,
# nothing of nobody's left in daemon's terminal; a second run changes
# nothing.
long_name_case() {
  older_site long
  local name
  name=$(head -c 250 /dev/zero | tr '\0' n)
  as_nobody touch "$terminal/base/$name" "$terminal/log/$name"
  repair 0 "$profile" daemon=1/shop/1
  roots_of "$terminal" || return 0
  local directory
  for directory in base log; do
    [ -z "$(ls -A "$terminal/$directory")" ] || fail "$directory holds: $(ls -A "$terminal/$directory")"
    expect "$roots/$directory" "root 700 directory"
    expect "$roots/$directory/$name" "nobody 644 regular empty file"
    said "qor-repair: $terminal/$directory/$name (nobody's file, 0644): another user's, in the kit's directory: set aside whole where only root reaches it: $roots/$directory/$name"
  done
  second_run_keeps_tree
}

# nobody's directory and file at names like an earlier run's asides,
# directly in an older base and log, open to all, and nobody's notes.txt
# beside them: each set aside whole where only root reaches it, under its
# own name, gathering no other ending. daemon's own file at such a name is
# named as left, never set aside; a second run changes nothing and names it
# again.
aside_like_case() {
  older_site aside-like
  as_nobody mkdir -m 0777 "$terminal/base/x.older-20200101000000"
  as_nobody touch "$terminal/log/y.older-20200101000000-abcdef" "$terminal/base/notes.txt"
  install -o daemon -m 0600 /dev/null "$terminal/base/z.older-20200101000000"
  repair 0 "$profile" daemon=1/shop/1
  roots_of "$terminal" || return 0
  local earlier="another user's, set aside by an earlier run or so named by its owner"
  local rows=(base/x.older-20200101000000 "directory, 0777" "$earlier" "777 directory"
    log/y.older-20200101000000-abcdef "file, 0644" "$earlier" "644 regular empty file"
    base/notes.txt "file, 0644" "another user's, in the kit's directory" "644 regular empty file") i
  for ((i = 0; i < ${#rows[@]}; i += 4)); do
    [ ! -e "$terminal/${rows[i]}" ] || fail "$terminal/${rows[i]} is left in daemon's terminal"
    expect "$roots/${rows[i]}" "nobody ${rows[i + 3]}"
    said "qor-repair: $terminal/${rows[i]} (nobody's ${rows[i + 1]}): ${rows[i + 2]}: set aside whole where only root reaches it: $roots/${rows[i]}"
  done
  local own=$terminal/base/z.older-20200101000000
  expect "$own" "daemon 600 regular empty file"
  said "qor-repair: left as it is in $terminal: $own (daemon's file, 0600): set aside by an earlier run; root looks at it, then removes it"
  second_run_keeps_tree
  said "qor-repair: left as it is in $terminal: $own (daemon's file, 0600): set aside by an earlier run; root looks at it, then removes it"
}

# A profile's log as a run left it, root's, 0755, but daemon's log
# directory open to all, where nobody left a file and a directory: each set
# aside whole, a line each, where only root reaches it (a directory of
# root's alone beside daemon's); daemon's own file stays; the directory is
# closed.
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
  roots_of "$log/daemon" || return 0
  expect "$roots/261214.nobody.log" "nobody 644 regular empty file"
  expect "$roots/theirs" "nobody 777 directory"
  expect "$log/daemon/261214.linqor.daemon.log" "daemon 644 regular empty file"
  [ "$(ls -A "$log/daemon")" = 261214.linqor.daemon.log ] || fail "daemon's log directory holds: $(ls -A "$log/daemon")"
  said "qor-repair: $log/daemon/261214.nobody.log (nobody's file, 0644): another user's, in daemon's log directory: set aside whole where only root reaches it: $roots/261214.nobody.log"
  said "qor-repair: $log/daemon/theirs (nobody's directory, 0777): another user's, in daemon's log directory: set aside whole where only root reaches it: $roots/theirs"
}

# A lease of kind $3 (hold_lock's) on the lock file of daemon's older
# terminal (root's, 0777), or on its turn ($2: lock or turn), held by a
# process of its owner's ($1): nobody's lock file, made where an older kit
# left none (nobody's file, 0644), is never opened, so the lease stays
# whole and the file is set aside as another user's, where only root
# reaches it, the last line saying nothing of it; daemon's own (its lock file 0666; its turn 0600, in its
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
      roots_of "$terminal" || return 0
      expect "$roots/this_profile_locked" "nobody 644 regular empty file"
      said "qor-repair: $lock (nobody's file, 0644): another user's: set aside whole where only root reaches it: $roots/this_profile_locked"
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
# mount point, which pasted into sh as printed sets m to it. Run again
# for daemon's terminal while the mount stands, the repair refuses alike; that "m=…", then
# the README's block pasted unedited, puts what the mount holds at its name
# (what it hid in "$m.hidden"), and the run again repairs the terminal,
# whose program then starts, its store's rows kept.
other_mount_case() {
  older_site "mount-${1//\//-}"
  local point=$profile/$1 unchanged=$profile/$2 command="$script $profile daemon=1/shop/1" line assignment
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
  refused_unchanged "$unchanged" "$profile" daemon=1/shop/1
  line="qor-repair: refused: $point: another file system is mounted there, not the profile root's, where the repair makes and renames what it puts right: nothing in $unchanged changed; take its line out of /etc/fstab, then, as the README's \"Moving from an older kit\" says, run this, then its block for the mount, then this run again: m=$point"
  said "$line"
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
a_case another_users_terminal another_users_terminal_case
a_case another_users_store another_users_store_case
a_case hand_over hand_over_case
a_case mixed_terminal mixed_terminal_case
a_case others_store others_store_case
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
