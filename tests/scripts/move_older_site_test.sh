#!/usr/bin/env bash
# scripts/move-older-site.sh on sites an older kit left open, where the user
# nobody planted links to root's directories elsewhere at the names the move
# makes and walks (log/root, log/USER, a partner, a location, a terminal),
# and raced the move through a descriptor it opened before: it must follow
# none, change no owner or mode by a path another user may still write, leave
# their targets as they were, move only the user's own single-link files
# into fresh directories and name the rest; replace a store others could
# write or read by a checked copy no descriptor of theirs reaches, and refuse,
# with a command that puts it right, one that is no database or has other
# hard links (changing nothing through them); take the passwords out of the
# settings every user reads, refuse one it cannot read whole, and point an
# older .logconf at each user's own log directory. The user daemon stands for
# a register user (nobody too, where the settings name two). Then a second
# run changes nothing, and each refusal's command, run as printed, lets the
# next run end with 0.
#   move_older_site_test.sh SOURCE_DIR
set -euo pipefail
src=$1
script=$src/scripts/move-older-site.sh
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! id daemon >/dev/null 2>&1; then
  echo "needs root and the users nobody and daemon"
  exit 77
fi
work=$(mktemp -d)
helpers=()
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0711 "$work"
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
as_nobody() { "${nobody[@]}" "$@"; }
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
# The move, its output in $output; its exit status must be $1.
output=
move() {
  local want=$1 status=0
  shift
  output=$(bash "$script" "$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "the move exited $status, not $want: $*
$output"
}
said() { grep -qxF "$1" <<<"$output" || fail "no line
$1
in:
$output"; }
# Owner, mode and kind of what lies below each directory given, and the
# directory itself.
listing() { find "$@" -printf '%p %u %m %y\n' | sort; }
# An older profile at $1/var/qor, below a directory of root's that no one
# else may write, open to every user as an older kit left it.
older_profile() {
  mkdir -m 0755 "$1" "$1/var"
  install -d -m 0777 "$1/var/qor"
}
# An empty settings directory of root's at $1.
settings() { mkdir -m 0755 "$1"; }
# Starts, as nobody, the python3 program $1 with the arguments after it, a
# child of this shell's own (stop_helper and the trap end it), which ends
# by itself once this shell is gone, whatever ended it; it writes a line to
# descriptor 3 once it holds what it needs, and what it finds to
# $work/helper.out; on its descriptor 4 it reads a line once go_on is
# called, or the end of the file once this shell is gone. Returns once the
# ready line is written.
to_helper=
start_as_nobody() {
  local code=$1 fifo=$work/ready go=$work/go
  shift
  rm -f "$fifo" "$go"
  mkfifo -m 0600 "$fifo" "$go"
  # This shell's end, opened for reading too, so that the helper's open
  # never waits; the helper's own copy of it is closed.
  exec {to_helper}<>"$go"
  "${nobody[@]}" /usr/bin/python3 -I -c "$code" "$@" 3>"$fifo" 4<"$go" {to_helper}>&- >"$work/helper.out" 2>&1 &
  helpers+=($!)
  read -r -t 60 _ <"$fifo" || fail "the helper never got ready: $(cat "$work/helper.out")"
  rm -f "$fifo" "$go"
}
go_on() { echo go >&"$to_helper"; }
# Stops the last helper started, or with "wait" waits for it to end by
# itself; its findings in $helper_said.
helper_said=
stop_helper() {
  local pid=${helpers[-1]}
  [ "${1:-}" = wait ] || kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'helpers[-1]'
  exec {to_helper}>&-
  helper_said=$(cat "$work/helper.out")
}
wait_helper() { stop_helper wait; }

# The older tree: open directories, root's first start on terminal 1,
# the shared log with everyone's files; root's things elsewhere, which the
# links lead to.
base_case() {
  local here=$work/links
  mkdir -m 0755 "$here"
  for name in root-log user-log partner terminal; do
    mkdir -m 0700 "$here/$name"
    echo "root's" >"$here/$name/file"
  done
  echo secret >"$here/secret"
  chmod 0600 "$here/secret"
  targets() {
    for name in root-log user-log partner terminal; do
      stat -c "%n %U %a" "$here/$name" "$here/$name/file"
    done
    stat -c "%n %U %a" "$here/secret"
  }
  local before
  before=$(targets)

  older_profile "$here/site"
  settings "$here/etc"
  local profile=$here/site/var/qor
  install -d -m 0777 "$profile/1/shop"
  chown nobody "$profile/1"
  local terminal=$profile/1/shop/1
  install -d -m 0777 "$terminal" "$terminal/base"
  install -d -m 1777 "$terminal/log"
  install -m 0644 /dev/null "$terminal/base/qor.db3"
  # A store others may write, and its companions, closed to their writes.
  install -m 0666 /dev/null "$terminal/base/qor.db3-wal"
  install -m 0662 /dev/null "$terminal/base/qor.db3-shm"
  install -m 0666 /dev/null "$terminal/this_profile_locked"
  install -m 0666 /dev/null "$terminal/base/other.db3"
  as_nobody mkdir -m 0777 "$terminal/base/theirs"
  # Another register user's file in the terminal's log: named.
  as_nobody touch "$terminal/log/261214.other.log"
  # One whose name would drive the terminal it is read on: escaped.
  as_nobody touch "$terminal/log/$(printf 'x\033[2Jy\377')"
  # Root's file with a second name another user may have made.
  install -m 0644 /dev/null "$terminal/log/261214.kit.log"
  ln "$terminal/log/261214.kit.log" "$here/kit-second-name"
  local log=$profile/log
  mkdir -m 1777 "$log"
  install -o daemon -m 0644 /dev/null "$log/261214.linqor.daemon.log"
  install -m 0644 /dev/null "$log/261214.tessik.root.log"
  install -o daemon -m 0644 /dev/null "$log/261214.hard.daemon.log"
  ln "$log/261214.hard.daemon.log" "$here/second-name"
  as_nobody touch "$log/261214.nobody.log"
  as_nobody ln -s "$here/secret" "$log/261214.link.daemon.log"
  as_nobody ln -s "$here/root-log" "$log/root"
  as_nobody ln -s "$here/user-log" "$log/daemon"
  as_nobody ln -s "$here/partner" "$profile/7"
  as_nobody ln -s "$here/terminal" "$profile/1/shop/2"

  move 1 --settings "$here/etc" "$profile" daemon=1/shop/1 daemon=1/shop/2
  [ "$before" = "$(targets)" ] || fail "a link's target changed:
$before
$(targets)"

  expect "$profile" "root 755 directory"
  expect "$profile/1" "root 755 directory"
  expect "$profile/1/shop" "root 755 directory"
  expect "$terminal" "daemon 700 directory"
  expect "$terminal/base" "daemon 700 directory"
  expect "$terminal/log" "daemon 700 directory"
  # The store others could read, and its files beside it, set aside whole
  # and replaced by a checked copy.
  expect "$terminal/base/qor.db3" "daemon 600 regular empty file"
  local name stores=()
  for name in qor.db3 qor.db3-wal qor.db3-shm; do
    stores+=("$terminal/base/$name".older-*)
  done
  [ ${#stores[@]} -eq 3 ] || fail "not three store files aside: ${stores[*]}"
  expect "${stores[0]}" "root 644 regular empty file"
  expect "${stores[1]}" "root 666 regular empty file"
  expect "${stores[2]}" "root 662 regular empty file"
  if [ -e "$terminal/base/qor.db3-wal" ] || [ -e "$terminal/base/qor.db3-shm" ]; then
    fail "a file beside the store is left at its name: $(ls -A "$terminal/base" | xargs)"
  fi
  expect "$terminal/base/other.db3" "daemon 666 regular empty file"
  expect "$terminal/this_profile_locked" "daemon 666 regular empty file"
  expect "$terminal/base/theirs" "nobody 777 directory"
  expect "$terminal/log/261214.other.log" "nobody 644 regular empty file"
  expect "$terminal/log/261214.kit.log" "root 644 regular empty file"
  expect "$profile/7" "nobody 777 symbolic link"
  expect "$profile/1/shop/2" "nobody 777 symbolic link"
  expect "$log" "root 755 directory"
  expect "$log/root" "root 700 directory"
  expect "$log/daemon" "daemon 700 directory"
  [ "$(ls -A "$log/root")" = 261214.tessik.root.log ] || fail "log/root holds: $(ls -A "$log/root")"
  [ "$(ls -A "$log/daemon")" = 261214.linqor.daemon.log ] || fail "log/daemon holds: $(ls -A "$log/daemon")"
  local asides=("$profile"/log.older-*)
  [ ${#asides[@]} -eq 1 ] || fail "not one older log aside: ${asides[*]}"
  local aside=${asides[0]}
  expect "$aside" "root 700 directory"
  local left="261214.hard.daemon.log 261214.link.daemon.log 261214.nobody.log daemon root"
  [ "$(ls -A "$aside" | xargs)" = "$left" ] || fail "left aside: $(ls -A "$aside" | xargs), not $left"
  said "move-older-site.sh: refused: $profile/1/shop/2 for daemon: $profile/1/shop/2 is a symbolic link (nobody's), not followed: nothing there changed; look at it, remove it and run again"
  said "move-older-site.sh: $terminal/base/qor.db3 (root's file, 0644): others could read or write the store or a file beside it, and may hold it open from before: now a checked copy of every row, daemon's, 0600; the old file is set aside whole: ${stores[0]}"
  said "move-older-site.sh: $terminal/base/qor.db3-wal (root's file, 0666): played into the copy; set aside whole: ${stores[1]}"
  said "move-older-site.sh: $terminal/base/qor.db3-shm (root's file, 0662): SQLite makes it anew; set aside whole: ${stores[2]}"
  said "move-older-site.sh: left as it is in $terminal: $terminal/base/theirs (nobody's directory, 0777): another user's; root looks at it, then removes or moves it"
  said "move-older-site.sh: left as it is in $terminal: $terminal/log/261214.other.log (nobody's file, 0644): another user's; root looks at it, then removes or moves it"
  said "move-older-site.sh: left as it is in $terminal: $terminal/log/x\\x1b[2Jy\\xff (nobody's file, 0644): another user's; root looks at it, then removes or moves it"
  said "move-older-site.sh: left as it is in $terminal: $terminal/log/261214.kit.log (root's file, 0644, 2 links): root's; a hard link may be another's name for it"
  said "move-older-site.sh: left in $aside: $aside/261214.hard.daemon.log (daemon's file, 0644, 2 links: a hard link may be another's name for it)"
  said "move-older-site.sh: left in $aside: $aside/261214.link.daemon.log (nobody's symbolic link, 0777: not followed)"
  said "move-older-site.sh: left in $aside: $aside/261214.nobody.log (nobody's file, 0644: its user is not named in the move)"
  said "move-older-site.sh: left in $aside for root to look at: 5 entries (ls -laR $aside); then: rm -r $aside"

  # A second run finds the layout made and moves nothing.
  local first
  first=$(listing "$here/site" "$here/etc")
  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  [ "$first" = "$(listing "$here/site" "$here/etc")" ] || fail "the second run changed the tree:
$first
$(listing "$here/site" "$here/etc")"
}

# A partner's or location's directory on a terminal's way (entry), renamed
# and replaced by another user's link (to the partner's directory through
# "..", or to a directory of root's elsewhere that holds what the way then
# names, with root's private file) or file: that terminal is refused, naming
# the entry, and nothing behind it changes.
way_case() {
  local here=$work/way-$1 entry=$2 target=$3
  mkdir -m 0755 "$here"
  mkdir -m 0755 "$here/elsewhere" "$here/elsewhere/1" "$here/elsewhere/shop" "$here/elsewhere/shop/1"
  install -m 0600 /dev/null "$here/elsewhere/1/file"
  install -m 0600 /dev/null "$here/elsewhere/shop/1/file"
  older_profile "$here/site"
  settings "$here/etc"
  local profile=$here/site/var/qor
  install -d -m 0777 "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$profile/1/shop/1/base"
  install -m 0600 /dev/null "$profile/1/shop/1/base/qor.db3"
  as_nobody mv "$profile/$entry" "$profile/$entry.real"
  if [ "$target" = file ]; then
    as_nobody touch "$profile/$entry"
  else
    as_nobody ln -s "${target/HERE/$here}" "$profile/$entry"
  fi
  local real=$profile/1/shop.real/1
  [ "$entry" = 1 ] && real=$profile/1.real/shop/1
  local before
  before=$(listing "$here/elsewhere" "$real")

  move 1 --settings "$here/etc" "$profile" daemon=1/shop/1
  local what="symbolic link"
  [ "$target" = file ] && what="file"
  said "move-older-site.sh: refused: $profile/1/shop/1 for daemon: $profile/$entry is a $what (nobody's), not followed: nothing there changed; look at it, remove it and run again"
  expect "$profile/$entry.real" "root 755 directory"
  [ "$entry" = 1 ] || expect "$profile/1" "root 755 directory"
  [ "$before" = "$(listing "$here/elsewhere" "$real")" ] || fail "behind $profile/$entry:
$before
$(listing "$here/elsewhere" "$real")"
}

# nobody, holding the terminal's base open from before the move, has put a
# root's directory there that holds root's file (the shared log moved in as
# D, the store moved into that as D/shadow) and a link L to a directory of
# root's elsewhere that holds root's private file of the same name; it swaps
# D and L the moment a process changes owners by a path through base/D. The
# move closes base before it looks inside, so that nobody's descriptor
# gives nothing from then on, and root's private file never becomes the
# register user's. The racer stops at its swap, once base is closed to it,
# or, once the move has ended, at its next look, saying base is still open.
race_case() {
  local here=$work/race
  mkdir -m 0755 "$here" "$here/elsewhere"
  install -m 0600 /dev/null "$here/elsewhere/shadow"
  older_profile "$here/site"
  settings "$here/etc"
  local profile=$here/site/var/qor
  local base=$profile/1/shop/1/base
  install -d -m 0777 "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$base"
  install -m 0666 /dev/null "$base/qor.db3"
  mkdir -m 1777 "$profile/log"
  as_nobody mv "$profile/log" "$base/D"
  # Named from within D: a racer of another copy of this test, running
  # beside it, takes no word that ends in /D/shadow for a move's.
  (cd "$base/D" && as_nobody mv ../qor.db3 shadow)
  as_nobody ln -s "$here/elsewhere" "$base/L"
  start_as_nobody '
import ctypes, itertools, os, sys
libc = ctypes.CDLL(None, use_errno=True)
test = os.getppid()
base = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
moved = sys.argv[2]
os.write(3, b"ready\n")
os.close(3)
# A process changing owners by a path through base/D.
def changing_owners():
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                words = file.read().split(b"\0")
        except OSError:
            continue
        if any(word.endswith(b"/D/shadow") for word in words[1:]):
            return True
    return False
for tries in itertools.count():
    if os.getppid() != test:
        break
    # Read before the look, so that a look after the move has ended is the last.
    over = os.path.exists(moved)
    try:
        os.stat("D", dir_fd=base, follow_symlinks=False)
    except PermissionError:
        print("closed out after", tries, "tries", flush=True)
        break
    if changing_owners():
        print("swapped:", libc.renameat2(base, b"D", base, b"L", 2), flush=True)
        break
    if over:
        print("still open once the move ended", flush=True)
        break
' "$base" "$here/moved"

  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  touch "$here/moved"
  wait_helper
  expect "$here/elsewhere" "root 755 directory"
  expect "$here/elsewhere/shadow" "root 600 regular empty file"
  grep -q "^closed out after" <<<"$helper_said" || fail "nobody's descriptor of base still works: $helper_said"
  expect "$base" "daemon 700 directory"
}

# env_vars.xml, which every register user's kit reads, as root's first
# start wrote it and an older site kept it (0644, one user's key and
# passwords in it), an older .logconf naming the shared log, and tessik's
# settings others may read. With two register users: the three taken out,
# the file root's 0644, its old text kept root's 0600; with one: that
# user's, 0600, whole. nobody, reading every file there while the move runs,
# never finds a password it may read but in the file it read before.
settings_case() {
  local here=$work/settings-$1 users=$2 etc
  mkdir -m 0755 "$here"
  older_profile "$here/site"
  settings "$here/etc"
  etc=$here/etc
  local declaration='<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>'
  local attributes='Version="1.4" ConnectTimeout="20" ConnectionString="https://127.0.0.1:8443/"'
  printf '%s\n<EnvVars %s KeyFilePath="/etc/qor/register1.p12" CertFilePath="" KeyPassword="sec&amp;ret5" ProxyUserId="u" ProxyUserPass='"'pro\"xy5'"' EchoURL="e"/>\n' \
    "$declaration" "$attributes" >"$etc/env_vars.xml"
  chmod 0644 "$etc/env_vars.xml"
  local original
  original=$(cat "$etc/env_vars.xml")
  printf 'log4cplus.rootLogger=INFO, FILE\nlog4cplus.appender.FILE.FilenamePattern=${ProfilePath}log/%%d{yyMMdd}.tessik.${User}.log\n' \
    >"$etc/tessik.logconf"
  printf 'log4cplus.appender.FILE.FilenamePattern=${UserLogPath}%%d{yyMMdd}.linqor.${User}.log\n' >"$etc/linqor.logconf"
  chmod 0644 "$etc/tessik.logconf" "$etc/linqor.logconf"
  printf '<QOR><Init Terminal="1" KeyPassword="sec&amp;ret5"/></QOR>\n' >"$etc/tessik.xml"
  chmod 0644 "$etc/tessik.xml"
  start_as_nobody '
import os, sys
test = os.getppid()
etc = sys.argv[1]
older = {os.lstat(os.path.join(etc, name)).st_ino for name in os.listdir(etc)}
os.write(3, b"ready\n")
os.close(3)
# Until it is stopped once the move has ended, or the test is gone.
while os.getppid() == test:
    for name in os.listdir(etc):
        try:
            fd = os.open(os.path.join(etc, name), os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
        except OSError:
            continue
        with os.fdopen(fd, "rb") as file:
            if os.fstat(fd).st_ino not in older and any(word in file.read() for word in (b"ret5", b"xy5")):
                print("read a password in", name, flush=True)
                sys.exit()
' "$etc"

  # shellcheck disable=SC2086
  move 0 --settings "$etc" "$here/site/var/qor" $users
  stop_helper
  [ -z "$helper_said" ] || fail "$helper_said"
  if [ "$1" = several ]; then
    expect "$etc/env_vars.xml" "root 644 regular file"
    local kept="$declaration
<EnvVars $attributes CertFilePath=\"\" ProxyUserId=\"u\" EchoURL=\"e\"/>"
    [ "$(cat "$etc/env_vars.xml")" = "$kept" ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
    local copies=("$etc"/env_vars.xml.older-*)
    [ ${#copies[@]} -eq 1 ] || fail "not one copy of env_vars.xml: ${copies[*]}"
    expect "${copies[0]}" "root 600 regular file"
    [ "$(cat "${copies[0]}")" = "$original" ] || fail "${copies[0]}: $(cat "${copies[0]}")"
    said "move-older-site.sh: $etc/env_vars.xml: KeyFilePath, KeyPassword, ProxyUserPass taken out: every register user's kit reads it (root's, 0644 now); the file as it was: ${copies[0]} (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  else
    expect "$etc/env_vars.xml" "daemon 600 regular file"
    [ "$(cat "$etc/env_vars.xml")" = "$original" ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
    said "move-older-site.sh: $etc/env_vars.xml: holds KeyFilePath, KeyPassword, ProxyUserPass of the one register user named: now daemon's, 0600"
  fi
  local readable
  readable=$(as_nobody grep -rlE 'ret5|xy5' "$etc" 2>/dev/null || true)
  [ -z "$readable" ] || fail "nobody reads a password in $readable"

  expect "$etc/tessik.logconf" "root 644 regular file"
  grep -qxF 'log4cplus.appender.FILE.FilenamePattern=${UserLogPath}%d{yyMMdd}.tessik.${User}.log' "$etc/tessik.logconf" ||
    fail "tessik.logconf: $(cat "$etc/tessik.logconf")"
  local logconfs=("$etc"/tessik.logconf.older-*)
  expect "${logconfs[0]}" "root 600 regular file"
  grep -qF '${ProfilePath}log/' "${logconfs[0]}" || fail "${logconfs[0]}: $(cat "${logconfs[0]}")"
  said "move-older-site.sh: $etc/tessik.logconf: \${ProfilePath}log/ is now \${UserLogPath} (each user's own log/<user>); the file as it was: ${logconfs[0]} (root's, 0600)"
  ! compgen -G "$etc/linqor.logconf.older-*" >/dev/null || fail "linqor.logconf, already the kit's, was copied"
  expect "$etc/tessik.xml" "root 600 regular file"
}

# An older terminal 1 under $1/site/var/qor (its base $profile/1/shop/1/base
# open to all), with settings at $1/etc; $profile and $base set.
profile=
base=
older_terminal() {
  mkdir -m 0755 "$1"
  older_profile "$1/site"
  settings "$1/etc"
  profile=$1/site/var/qor
  base=$profile/1/shop/1/base
  install -d -m 0777 "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$base"
}
# A store of root's at $1, 0666, as an older kit's first start left it: its
# rows are the words after $1, the last one only in its -wal, as SQLite left
# them when its program ended unasked.
older_store() {
  /usr/bin/python3 -I -c '
import os, shutil, sqlite3, sys
store, rows = sys.argv[1], sys.argv[2:]
made = os.path.join(os.path.dirname(store), ".made")
connection = sqlite3.connect(made, isolation_level=None)
connection.execute("PRAGMA journal_mode=WAL")
connection.execute("CREATE TABLE operations (text TEXT)")
connection.executemany("INSERT INTO operations VALUES (?)", [(row,) for row in rows[:-1]])
connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
connection.execute("PRAGMA wal_autocheckpoint=0")
connection.execute("INSERT INTO operations VALUES (?)", rows[-1:])
for end in ("", "-wal"):
    shutil.copyfile(made + end, store + end)
connection.close()
for end in ("", "-wal", "-shm"):
    if os.path.exists(made + end):
        os.unlink(made + end)
' "$@"
  chmod 0666 "$1" "$1-wal"
}
# The rows of the store at $1, read from that one file as it stands.
rows() {
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect("file:" + sys.argv[1] + "?immutable=1", uri=True)
print(" ".join(row[0] for row in connection.execute("SELECT text FROM operations ORDER BY rowid")))
' "$1" 2>&1
}
# The command at the end of the refusal line for the entry $1, in
# $command, and the name it sets $1 aside to, in $aside: the line must read
# $2, then the command, which sets $1 aside whole at its name with a date
# and time after it. Fails when there is none.
command=
aside=
refused_with() {
  local line
  line=$(grep -F "move-older-site.sh: refused: $1 " <<<"$output") || true
  command="ln -T ${line##*: ln -T }"
  if ! [[ $command =~ ^"ln -T $1 "("$1".older-[0-9]{14})" && unlink $1"$ ]]; then
    fail "no command that sets $1 aside: $line"
    return 1
  fi
  aside=${BASH_REMATCH[1]}
  said "move-older-site.sh: refused: $1 $2$command"
}
# Each file as it stands: its inode, owner, mode, names and text.
standing() { stat -c "%i %U %a %h" "$1" && md5sum <"$1"; }

# nobody opens terminal 1's store (0666, root's) for writing before the move,
# keeps it open, and writes over a row once the move has ended. The move
# replaces it by a checked copy of every row (one only in its -wal), a new
# file of daemon's, 0600, with one name and nothing beside it, so that
# nobody's text reaches only the old file, set aside whole and named.
held_store_case() {
  local here=$work/held
  older_terminal "$here"
  older_store "$base/qor.db3" alpha-row beta-row gamma-row
  ! grep -q gamma-row "$base/qor.db3" || fail "the last row is not only in the -wal"
  local before
  before=$(stat -c %i "$base/qor.db3")
  start_as_nobody '
import os, sys
store = os.open(sys.argv[1], os.O_RDWR)
os.write(3, b"ready\n")
os.close(3)
# Once told, not once the test is gone.
if os.read(4, 3):
    data = os.pread(store, os.fstat(store).st_size, 0)
    print("wrote:", os.pwrite(store, b"nobody-rw", data.index(b"alpha-row")), flush=True)
' "$base/qor.db3"

  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  go_on
  wait_helper
  [ "$helper_said" = "wrote: 9" ] || fail "nobody did not write through its descriptor: $helper_said"
  expect "$base/qor.db3" "daemon 600 regular file"
  [ "$(stat -c %h "$base/qor.db3")" = 1 ] || fail "the store has $(stat -c %h "$base/qor.db3") names"
  [ "$(stat -c %i "$base/qor.db3")" != "$before" ] || fail "the store is the file nobody holds"
  [ "$(rows "$base/qor.db3")" = "alpha-row beta-row gamma-row" ] || fail "the store holds: $(rows "$base/qor.db3")"
  ! grep -q nobody-rw "$base/qor.db3" || fail "the store holds nobody's text"
  local asides=("$base"/qor.db3.older-*) beside=("$base"/qor.db3-wal.older-*)
  [ ${#asides[@]} -eq 1 ] || fail "not one old store aside: ${asides[*]}"
  [ ${#beside[@]} -eq 1 ] || fail "not one old -wal aside: ${beside[*]}"
  [ "$(stat -c %i "${asides[0]}")" = "$before" ] || fail "${asides[0]} is not the old store"
  grep -q nobody-rw "${asides[0]}" || fail "nobody's descriptor did not reach the old store"
  expect "${asides[0]}" "root 666 regular file"
  local held
  held=$(printf '%s\n' qor.db3 "${asides[0]##*/}" "${beside[0]##*/}" | sort | xargs)
  [ "$(ls -A "$base" | sort | xargs)" = "$held" ] || fail "base holds: $(ls -A "$base" | xargs), not $held"
  said "move-older-site.sh: $base/qor.db3 (root's file, 0666): others could read or write the store or a file beside it, and may hold it open from before: now a checked copy of every row, daemon's, 0600; the old file is set aside whole: ${asides[0]}"
  said "move-older-site.sh: $base/qor.db3-wal (root's file, 0666): played into the copy; set aside whole: ${beside[0]}"
}

# What stands at the store's names and cannot be copied as the kit's own:
# a file that is no database (junk), a hard link to daemon's file outside
# the profile root at its -wal (wal), terminal 2's store linked in at
# terminal 1's by nobody (store). The move refuses it, with the command that
# sets it aside whole, and changes nothing at those names nor through
# another name; the command, run as printed, and a second run end with 0,
# the other names as they were.
refused_store_case() {
  local here=$work/refused-$1 entry
  older_terminal "$here"
  older_store "$base/qor.db3" terminal-one kept-row
  case $1 in
    junk)
      entry=$base/qor.db3
      rm "$base/qor.db3-wal"
      head -c 5000 /dev/zero | tr '\0' x >"$entry"
      ;;
    wal)
      entry=$base/qor.db3-wal
      install -o daemon -m 0666 /dev/null "$here/outside"
      echo "daemon's" >"$here/outside"
      as_nobody rm "$entry"
      as_nobody ln "$here/outside" "$entry"
      ;;
    store)
      entry=$base/qor.db3
      install -d -m 0777 "$profile/1/shop/2" "$profile/1/shop/2/base"
      older_store "$profile/1/shop/2/base/qor.db3" terminal-two kept-row
      as_nobody mv "$entry" "$base/mine"
      as_nobody rm "$entry-wal"
      as_nobody ln "$profile/1/shop/2/base/qor.db3" "$entry"
      ;;
  esac
  local other=$entry
  [ "$1" = wal ] && other=$here/outside
  [ "$1" = store ] && other=$profile/1/shop/2/base/qor.db3
  local before before_other
  before=$(standing "$entry")
  before_other=$(standing "$other")

  move 1 --settings "$here/etc" "$profile" daemon=1/shop/1
  [ "$before" = "$(standing "$entry")" ] || fail "$entry changed: $before, now $(standing "$entry")"
  [ "$before_other" = "$(standing "$other")" ] || fail "$other changed: $before_other, now $(standing "$other")"
  local linked="has 2 names: a hard link may be another's name for it (outside the site, or another terminal's store): not copied, and nothing at the store's names changed; to set it aside whole, after which the kit makes its own: "
  case $1 in
    junk) refused_with "$entry" "(root's file, 0666): not a store SQLite can read whole (file is not a database): nothing at the store's names changed; to set it aside whole, after which the kit makes a fresh store: " ;;
    wal) refused_with "$entry" "(daemon's file, 0666) $linked" && expect "$base/qor.db3" "root 666 regular file" ;;
    store) refused_with "$entry" "(root's file, 0666) $linked" ;;
  esac || return 0

  bash -c "$command" || fail "$command failed"
  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  [ "$before" = "$(standing "$aside")" ] || fail "$aside: $(standing "$aside"), not $before"
  [ "$1" = junk ] || [ "$before_other" = "$(standing "$other")" ] ||
    fail "$other changed: $before_other, now $(standing "$other")"
  [ ! -e "$entry" ] || fail "$entry is made again"
  case $1 in
    wal)
      expect "$base/qor.db3" "daemon 600 regular file"
      [ "$(rows "$base/qor.db3")" = "terminal-one" ] || fail "the store holds: $(rows "$base/qor.db3")"
      ;;
  esac
  [ "$1" != store ] || [ "$(rows "$other")" = "terminal-two" ] || fail "terminal 2's store holds: $(rows "$other")"
}

# A tessik settings file others may read that is too large to read, with a
# password in it: refused, with the chmod that closes it; that, run as
# printed, and a second run end with 0.
large_settings_case() {
  local here=$work/large
  older_terminal "$here"
  local file=$here/etc/tessik.xml
  {
    printf '<QOR><Init Terminal="1" KeyPassword="sec5"/>\n<!-- '
    head -c $((1100 * 1024)) /dev/zero | tr '\0' x
    printf ' -->\n</QOR>\n'
  } >"$file"
  chmod 0644 "$file"

  move 1 --settings "$here/etc" "$profile" daemon=1/shop/1
  said "move-older-site.sh: refused: $file (root's file, 0644): larger than 1048576 bytes, not read: it may hold a password group or others may read; chmod go= $file, then run again"
  expect "$file" "root 644 regular file"
  chmod go= "$file"
  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
}

base_case
way_case location-up 1/shop ..
way_case location-elsewhere 1/shop HERE/elsewhere
way_case location-file 1/shop file
way_case partner-elsewhere 1 HERE/elsewhere
race_case
settings_case several "daemon=1/shop/1 nobody=1/shop/2"
settings_case one "daemon=1/shop/1"
held_store_case
refused_store_case junk
refused_store_case wal
refused_store_case store
large_settings_case
exit $failed
