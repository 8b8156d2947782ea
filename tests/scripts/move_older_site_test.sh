#!/usr/bin/env bash
# The repair (qor_repair/, installed as qor-repair) on sites
# an older kit left open, where the user nobody planted links to root's
# directories elsewhere at the names the move makes and walks (log/root,
# log/USER, a partner, a location, a terminal), and raced the move through a
# descriptor it opened before: it must follow none, change no owner or mode
# by a path another user may still write, leave their targets as they were,
# set aside whole what stands at the kit's names unlike what the kit takes
# there (another user's directory keeping its owner), move only the user's
# own single-link files into fresh directories and name the rest; set a
# store aside with its -wal, -journal and -shm under paired names that
# sqlite3 reads every row on, replace one others could write or read by a
# checked copy no descriptor of theirs reaches, and change nothing through a
# name with other hard links; refuse a terminal whose lock a process holds
# with the one command that repairs it, which dash and bash read alike
# whatever bytes its names hold; take the passwords out of the settings
# every user reads, refuse one it cannot read whole, and point an older
# .logconf at each user's own log directory. The user daemon stands for a
# register user (nobody too, where the settings name two). Then a second run
# changes nothing, and each refusal's command, run by sh as printed, ends
# with 0. Two copies may run at once.
#   move_older_site_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL [CASE]
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
ask_case "${@:4}"
# The move, its output in $output; its exit status must be $1.
move() { run_repair "$@"; }
# The one name the entry $1 was set aside to, in $aside: $1.older-<date and
# time>, letters perhaps after it.
aside_of() {
  local found=("$1".older-*)
  aside=${found[0]}
  [ ${#found[@]} -eq 1 ] && [ -e "$aside" -o -L "$aside" ] && return
  fail "not one entry aside for $1: ${found[*]}"
  return 1
}
# The one base name the store in the directory $1 was set aside to as a
# group, in $aside: qor.db3.older-<date and time>, letters perhaps after it,
# one of its files at it with its ending; names listed in $2 left out.
store_aside() {
  local found
  found=$(ls -A "$1" | sed -E 's/-(journal|wal|shm)$//' | grep -xE 'qor\.db3\.older-[0-9]{14}(-[a-z]{6})?' |
    grep -vxF -e "${2:-/}" | sort -u) || true
  aside=$1/$found
  [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ] && return
  fail "not one store set aside in $1: $(ls -A "$1" | xargs)"
  return 1
}
# An older profile at $1/var/qor, below a directory of root's that no one
# else may write, open to every user as an older kit left it.
older_profile() {
  mkdir -m 0755 "$1" "$1/var"
  install -d -m 0777 "$1/var/qor"
}
# An empty settings directory of root's at $1.
settings() { mkdir -m 0755 "$1"; }
# Starts, as the user $1, the python3 program $2 with the arguments after it, a
# child of this shell's own (stop_helper and the trap end it), which ends
# by itself once this shell is gone, whatever ended it; it writes a line to
# descriptor 3 once it holds what it needs, and what it finds to
# $work/helper.out; on its descriptor 4 it reads a line once go_on is
# called, or the end of the file once this shell is gone. Returns once the
# ready line is written.
to_helper=
start_as() {
  local user=$1 code=$2 fifo=$work/ready go=$work/go
  shift 2
  rm -f "$fifo" "$go"
  mkfifo -m 0600 "$fifo" "$go"
  # This shell's end, opened for reading too, so that the helper's open
  # never waits; the helper's own copy of it is closed.
  exec {to_helper}<>"$go"
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups /usr/bin/python3 -I -c "$code" "$@" 3>"$fifo" \
    4<"$go" {to_helper}>&- >"$work/helper.out" 2>&1 &
  helpers+=($!)
  read -r -t 60 _ <"$fifo" || fail "the helper never got ready: $(cat "$work/helper.out")"
  rm -f "$fifo" "$go"
}
start_as_nobody() { start_as nobody "$@"; }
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
  # Root's directories no one else could read, at a partner's and a
  # location's names no terminal's way leads through: kept so.
  install -d -m 0700 "$profile/backup" "$profile/1/private"

  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1 daemon=1/shop/2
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
  # under paired names and replaced by a checked copy.
  expect "$terminal/base/qor.db3" "daemon 600 regular empty file"
  store_aside "$terminal/base"
  expect "$aside" "root 644 regular empty file"
  expect "$aside-wal" "root 666 regular empty file"
  expect "$aside-shm" "root 662 regular empty file"
  if [ -e "$terminal/base/qor.db3-wal" ] || [ -e "$terminal/base/qor.db3-shm" ]; then
    fail "a file beside the store is left at its name: $(ls -A "$terminal/base" | xargs)"
  fi
  local stores=$aside
  expect "$terminal/base/other.db3" "daemon 666 regular empty file"
  # Closed, as the kit's start closes it, while the move holds its lock.
  expect "$terminal/this_profile_locked" "daemon 600 regular empty file"
  # Another user's entries in base and log, set aside whole, theirs, under
  # their own names where only root reaches them.
  roots_of "$terminal"
  local theirs=("$roots/base/theirs" "$roots/log/261214.other.log" "$roots/log/$(printf 'x\033[2Jy\377')")
  expect "${theirs[0]}" "nobody 777 directory"
  expect "${theirs[1]}" "nobody 644 regular empty file"
  expect "${theirs[2]}" "nobody 644 regular empty file"
  expect "$terminal/log/261214.kit.log" "root 644 regular empty file"
  expect "$profile/7" "nobody 777 symbolic link"
  # The link at terminal 2's name, set aside whole: the terminal made.
  aside_of "$profile/1/shop/2"
  local link=$aside
  expect "$link" "nobody 777 symbolic link"
  expect "$profile/1/shop/2" "daemon 700 directory"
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
  said "qor-repair: $profile/1/shop/2 (nobody's symbolic link, 0777): not a directory, not followed: set aside whole: $link"
  said "qor-repair: $profile/1/shop/2: made"
  ! grep -qF "left as it is: $profile/1/shop/2 " <<<"$output" || fail "the link on terminal 2's way is said as left:
$output"
  said "qor-repair: left as it is: $profile/7 (not a directory)"
  expect "$profile/backup" "root 700 directory"
  expect "$profile/1/private" "root 700 directory"
  said "qor-repair: $profile/1 (nobody's directory, 0755): now root's, 0755"
  said "qor-repair: $terminal (root's directory, 0777): now daemon's, 0700"
  said "qor-repair: $terminal/this_profile_locked (root's file, 0666): now daemon's, 0600"
  said "qor-repair: $log: made, root's, 0755"
  local why="root's, or others could read or write it and may hold it open from before: a checked copy takes the store's name: set aside whole"
  said "qor-repair: $terminal/base/qor.db3 (root's file, 0644): $why: $stores"
  said "qor-repair: $terminal/base/qor.db3-wal (root's file, 0666): $why: $stores-wal"
  said "qor-repair: $terminal/base/qor.db3-shm (root's file, 0662): $why: $stores-shm"
  said "qor-repair: $terminal/base/qor.db3: now a checked copy of every row, daemon's, 0600"
  local roots_said="set aside whole where only root reaches it"
  said "qor-repair: $terminal/base/theirs (nobody's directory, 0777): another user's, in the kit's directory: $roots_said: ${theirs[0]}"
  said "qor-repair: $terminal/log/261214.other.log (nobody's file, 0644): another user's, in the kit's directory: $roots_said: ${theirs[1]}"
  # A path whose name holds a control and a byte that is no UTF-8 is a word
  # in single quotes, its bytes written as escapes.
  said "qor-repair: '$terminal/log/x\\x1b[2Jy\\xff' (nobody's file, 0644): another user's, in the kit's directory: $roots_said: '$roots/log/x\\x1b[2Jy\\xff'"
  said "qor-repair: left as it is in $terminal: $terminal/log/261214.kit.log (root's file, 0644, 2 links): root's; a hard link may be another's name for it"
  said "qor-repair: left in $aside: $aside/261214.hard.daemon.log (daemon's file, 0644, 2 links: a hard link may be another's name for it)"
  said "qor-repair: left in $aside: $aside/261214.link.daemon.log (nobody's symbolic link, 0777: not followed)"
  said "qor-repair: left in $aside: $aside/261214.nobody.log (nobody's file, 0644: its user is not named in the move)"
  said "qor-repair: left in $aside for root to look at: 5 entries; to list them, run: ls -laR $aside"
  said "qor-repair: some left in $aside may be other users', which stay theirs: it is not to be removed"
  ! grep -qF "rm -r" <<<"$output" || fail "removal advised of what holds other users' files:
$output"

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
# names, with root's private file) or file: that entry is set aside whole,
# named, the way made anew, and nothing behind it changes.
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

  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  local what="symbolic link, 0777"
  [ "$target" = file ] && what="file, 0644"
  aside_of "$profile/$entry"
  said "qor-repair: $profile/$entry (nobody's $what): not a directory, not followed: set aside whole: $aside"
  expect "$profile/$entry" "root 755 directory"
  expect "$profile/1/shop/1" "daemon 700 directory"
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
# settings others may read. The three taken out, the file root's 0644, its
# old text kept root's 0600, with one register user or two; with one, they
# go to that user's tessik settings. nobody, reading every file there while
# the move runs, never finds a password it may read but in the file it read
# before.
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
  expect "$etc/env_vars.xml" "root 644 regular file"
  local kept="$declaration
<EnvVars $attributes CertFilePath=\"\" ProxyUserId=\"u\" EchoURL=\"e\"/>"
  [ "$(cat "$etc/env_vars.xml")" = "$kept" ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
  local copies=("$etc"/env_vars.xml.older-*)
  [ ${#copies[@]} -eq 1 ] || fail "not one copy of env_vars.xml: ${copies[*]}"
  expect "${copies[0]}" "root 600 regular file"
  [ "$(cat "${copies[0]}")" = "$original" ] || fail "${copies[0]}: $(cat "${copies[0]}")"
  said "qor-repair: $etc/env_vars.xml: KeyFilePath, KeyPassword, ProxyUserPass taken out: every register user's kit reads it (root's, 0644 now); the file as it was: ${copies[0]} (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  if [ "$1" = one ]; then
    expect "$etc/tessik.daemon.xml" "daemon 600 regular file"
    said "qor-repair: $etc/tessik.daemon.xml: made, daemon's, 0600, for its tessik: its Init holds KeyFilePath, KeyPassword, ProxyUserPass, taken out of env_vars.xml"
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
  said "qor-repair: $etc/tessik.logconf: \${ProfilePath}log/ is now \${UserLogPath} (each user's own log/<user>); the file as it was: ${logconfs[0]} (root's, 0600)"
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
# rows are the words after $1, those after "--" only in its -wal, as SQLite
# left them when its program ended unasked.
older_store() {
  /usr/bin/python3 -I -c '
import os, shutil, sqlite3, sys
store, rows = sys.argv[1], sys.argv[2:]
kept, logged = rows[:rows.index("--")], rows[rows.index("--") + 1:]
made = os.path.join(os.path.dirname(store), ".made")
connection = sqlite3.connect(made, isolation_level=None)
connection.execute("PRAGMA journal_mode=WAL")
connection.execute("CREATE TABLE operations (text TEXT)")
connection.executemany("INSERT INTO operations VALUES (?)", [(row,) for row in kept])
connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
connection.execute("PRAGMA wal_autocheckpoint=0")
connection.executemany("INSERT INTO operations VALUES (?)", [(row,) for row in logged])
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
# Each file as it stands: its inode, owner, mode, names and text.
standing() { stat -c "%i %U %a %h" "$1" && md5sum <"$1"; }

# "<owner>'s <kind>, <mode>", as the repair describes the entry $1.
described() {
  local kind
  kind=$(stat -c %F "$1")
  kind=${kind#regular }
  kind=${kind#empty }
  printf "%s's %s, %04d" "$(stat -c %U "$1")" "$kind" "$(stat -c %a "$1")"
}
# The store's files' endings.
endings=("" -journal -wal -shm)

# nobody opens terminal 1's store (0666, root's or daemon's: $1) for writing
# before the move, keeps it open, and writes over a row once the move has
# ended. The move replaces it by a checked copy of every row (one only in
# its -wal), a new file of daemon's, 0600, with one name and nothing beside
# it, so that nobody's text reaches only the old file, set aside whole with
# its -wal under paired names and named.
held_store_case() {
  local here=$work/held-$1
  older_terminal "$here"
  older_store "$base/qor.db3" alpha-row beta-row -- gamma-row
  chown "$1" "$base/qor.db3" "$base/qor.db3-wal"
  ! grep -q gamma-row "$base/qor.db3" || fail "the last row is not only in the -wal"
  local before was was_wal
  before=$(stat -c %i "$base/qor.db3")
  was=$(described "$base/qor.db3")
  was_wal=$(described "$base/qor.db3-wal")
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
  store_aside "$base" || return 0
  [ "$(stat -c %i "$aside")" = "$before" ] || fail "$aside is not the old store"
  grep -q nobody-rw "$aside" || fail "nobody's descriptor did not reach the old store"
  expect "$aside" "$1 666 regular file"
  local held
  held=$(printf '%s\n' qor.db3 "${aside##*/}" "${aside##*/}-wal" | sort | xargs)
  [ "$(ls -A "$base" | sort | xargs)" = "$held" ] || fail "base holds: $(ls -A "$base" | xargs), not $held"
  local why="root's, or others could read or write it and may hold it open from before: a checked copy takes the store's name: set aside whole"
  said "qor-repair: $base/qor.db3 ($was): $why: $aside"
  said "qor-repair: $base/qor.db3-wal ($was_wal): $why: $aside-wal"
  said "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600"
}

# While a move is held: nobody takes, in $base, the aside name of the store
# of every second from $held_since to now; the names, one a line, in
# $work/planted, how they stood then in $work/taken.
take_stamps() {
  local second now names=()
  now=$(date +%s)
  for ((second = held_since; second <= now; second++)); do
    names+=("qor.db3.older-$(date -d "@$second" +%Y%m%d%H%M%S)")
  done
  (cd "$base" && as_nobody sh -Cc 'for name; do : >"$name" || exit 1; done' - "${names[@]}")
  printf '%s\n' "${names[@]}" >"$work/planted"
  (cd "$base" && find "${names[@]}" -printf '%p %u %m %y\n') >"$work/taken"
}
# The move with the arguments after $1, its output in $output; its exit
# status must be $1. It is held at its first line (the profile root's,
# before any terminal's: held_at_first_line) while nobody takes, in base,
# the aside name of the store of every second from the move's start to
# then, so that the stamp it took as it started is one of them, however
# long the machine took to start it. The names, one a line, in $planted;
# how they stood then, in $taken.
planted=
taken=
move_with_stamps_taken() {
  local want=$1
  shift
  export base work
  export -f take_stamps as_nobody
  held_at_first_line take_stamps "$script" "$@" || return 0
  planted=$(<"$work/planted")
  taken=$(<"$work/taken")
  [ "$held_status" = "$want" ] || fail "the move exited $held_status, not $want: $*
$output"
  english "$@"
}

# What stands at the store's names and SQLite may not read as daemon's own
# store (the row's name: its $1): daemon's own store that is no database
# beside its -wal (junk); nobody's file, no database, at the store's name,
# the names it would be set aside to taken in advance by nobody (theirs).
# daemon's group is set aside under paired names, by rename, each file
# whole (inode, owner, mode, text), named with why (the row's $2), nothing
# copied in; nobody's file, and each of nobody's at those names, is set
# aside whole, under its own name, where only root reaches it, none
# gathering another ending. The kit makes its own; a second run changes
# nothing. (A store with other names, and files beside no store:
# repair_store_test.sh.)
aside_store_case() {
  local here=$work/aside-$1 why=$2
  planted=
  taken=
  older_terminal "$here"
  older_store "$base/qor.db3" terminal-one -- kept-row wal-row
  case $1 in
    junk)
      head -c 5000 /dev/zero | tr '\0' x >"$base/qor.db3"
      chown daemon "$base/qor.db3" "$base/qor.db3-wal"
      chmod 0600 "$base/qor.db3" "$base/qor.db3-wal"
      ;;
    theirs)
      rm "$base/qor.db3" "$base/qor.db3-wal"
      as_nobody sh -c 'echo nobody-junk >"$1"' - "$base/qor.db3"
      ;;
  esac
  local ending before=() shown=()
  for ending in "${endings[@]}"; do
    before+=("$(standing "$base/qor.db3$ending" 2>/dev/null || true)")
    shown+=("$(described "$base/qor.db3$ending" 2>/dev/null || true)")
  done

  local set_aside="set aside whole"
  if [ "$1" = theirs ]; then
    move_with_stamps_taken 0 --settings "$here/etc" "$profile" daemon=1/shop/1
    roots_of "${base%/base}" || return 0
    aside=$roots/base/qor.db3
    set_aside="set aside whole where only root reaches it"
  else
    move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
    store_aside "$base" "$planted" || return 0
  fi
  local i
  for i in "${!endings[@]}"; do
    ending=${endings[$i]}
    [ ! -e "$base/qor.db3$ending" ] || fail "$base/qor.db3$ending is left or made again"
    if [ -z "${before[$i]}" ]; then
      [ ! -e "$aside$ending" ] || fail "$aside$ending is made"
      continue
    fi
    [ "${before[$i]}" = "$(standing "$aside$ending")" ] || fail "$aside$ending: $(standing "$aside$ending"), not ${before[$i]}"
    said "qor-repair: $base/qor.db3$ending (${shown[$i]}): $why: $set_aside: $aside$ending"
  done
  case $1 in
    theirs)
      # Each whole under its own name beside nobody's store, no other
      # ending gathered.
      local name
      for name in $planted; do
        [ "$(cd "$roots/base" && listing "$name")" = "$(grep "^$name " <<<"$taken")" ] ||
          fail "$name, which nobody took, is not set aside as it was"
        said "qor-repair: $base/$name (nobody's file, 0644): another user's, set aside by an earlier run or so named by its owner: $set_aside: $roots/base/$name"
      done
      [ -z "$(ls -A "$base")" ] || fail "base holds: $(ls -A "$base" | xargs)"
      [ "$(grep -rl nobody-junk "$roots" | xargs)" = "$aside" ] || fail "nobody's text is in $(grep -rl nobody-junk "$roots" | xargs)"
      ;;
  esac

  local first
  first=$(listing "$profile")
  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  [ "$first" = "$(listing "$profile")" ] || fail "the second run changed the tree:
$first
$(listing "$profile")"
}

# What another user (nobody) left at the kit's names in terminal 1 (its lock
# file's, base's and log's: directories of nobody's, 0777, each holding a
# file of nobody's) and at daemon's log directory in the profile's log: each
# set aside whole, still nobody's as it was (those in the terminal where
# only root reaches them, beside it; log/daemon in the profile's log,
# root's); a fresh log/daemon is daemon's, 0700. The repair of a user's log
# directory alone likewise.
theirs_case() {
  local here=$work/theirs
  older_terminal "$here"
  rmdir "$base"
  install -d -m 0755 "$profile/log"
  local entries=("$profile/1/shop/1/this_profile_locked" "$profile/1/shop/1/base" "$profile/1/shop/1/log"
    "$profile/log/daemon") entry
  for entry in "${entries[@]}"; do
    install -d -o nobody -m 0777 "$entry"
    as_nobody touch "$entry/nobody.log"
  done
  move 0 "$profile" daemon=1/shop/1
  roots_of "$profile/1/shop/1"
  for entry in "${entries[@]}"; do
    local why="another user's: set aside whole where only root reaches it"
    if [ "$entry" = "$profile/log/daemon" ]; then
      aside_of "$entry" || continue
      why="not daemon's log directory: set aside whole"
    else
      aside=$roots/${entry##*/}
    fi
    expect "$aside" "nobody 777 directory"
    expect "$aside/nobody.log" "nobody 644 regular empty file"
    said "qor-repair: $entry (nobody's directory, 0777): $why: $aside"
  done
  expect "$profile/log/daemon" "daemon 700 directory"
  [ -z "$(ls -A "$profile/log/daemon")" ] || fail "log/daemon holds: $(ls -A "$profile/log/daemon")"
  # A user's log directory alone: a link there set aside, a fresh one made.
  ln -s "$profile/log/daemon" "$profile/log/nobody"
  move 0 "$profile" nobody
  aside_of "$profile/log/nobody" && expect "$aside" "root 777 symbolic link"
  said "qor-repair: $profile/log/nobody (root's symbolic link, 0777): not nobody's log directory: set aside whole: $aside"
  expect "$profile/log/nobody" "nobody 700 directory"
  expect "$profile/log/daemon" "daemon 700 directory"
}

# Terminals named with every kind of byte a location's name may hold
# (windows-1251, spaces, quotes, a leading dash, a newline, an ESC, a
# dollar, a backslash), each as the name and the word RepairWord gives the
# target daemon=1/<name>/T. daemon's program holds each terminal 1's lock:
# the repair refuses each, changing nothing, with its command for it; that
# command, run by sh (dash) as printed once the program ended, and bash's
# run of terminal 2's, from a directory every user may write where nobody
# planted "$", act on exactly the named terminal. No raw control byte is
# printed.
names_case() {
  local rows=(
    $'\xcc\xe0\xe3' "'daemon=1/\\xcc\\xe0\\xe3/T'"
    'a b' "'daemon=1/a b/T'"
    "it's" "'daemon=1/it'\\''s/T'"
    '-x' "daemon=1/-x/T"
    $'a\nb' "'daemon=1/a\\nb/T'"
    $'\e[2J' "'daemon=1/\\x1b[2J/T'"
    '$HOME' "'daemon=1/\$HOME/T'"
    'a\b' "'daemon=1/a\\\\b/T'"
  )
  local here=$work/names i
  mkdir -m 0755 "$here"
  older_profile "$here/site"
  local profile=$here/site/var/qor
  install -d -m 0755 "$profile/1"
  local locks=() words=()
  for ((i = 0; i < ${#rows[@]}; i += 2)); do
    install -d -m 0755 "$profile/1/${rows[i]}"
    install -d -o daemon -m 0700 "$profile/1/${rows[i]}/1"
    install -o daemon -m 0600 /dev/null "$profile/1/${rows[i]}/1/this_profile_locked"
    locks+=("$profile/1/${rows[i]}/1/this_profile_locked")
    words+=("${rows[i + 1]}")
  done
  local open=$here/open
  install -d -m 1777 "$open"
  as_nobody mkdir -m 0777 "$open/\$"
  as_nobody ln -s "$profile/1" "$open/\$/HOME"
  local planted
  planted=$(listing "$open")
  start_as daemon '
import fcntl, os, sys
for path in sys.argv[1:]:
    fcntl.lockf(os.open(path, os.O_RDWR), fcntl.LOCK_EX)
os.write(3, b"ready\n")
os.close(3)
os.read(4, 3)
' "${locks[@]}"
  local pid=${helpers[-1]} before status=0
  before=$(listing "$profile/1")
  output=$(cd "$open" && sh -c "$script $profile ${words[*]//\/T/\/1}" 2>&1) || status=$?
  go_on
  wait_helper
  [ "$status" -eq 1 ] || fail "the refused run exited $status: $output"
  [ "$before" = "$(listing "$profile/1")" ] || fail "the refused run changed the terminals"
  ! LC_ALL=C grep -q '[[:cntrl:]]' <<<"$output" || fail "a control byte printed: $(od -c <<<"$output")"
  local command path terminal
  for ((i = 0; i < ${#rows[@]}; i += 2)); do
    path=$(printf '%s' "$profile/1/${rows[i]}/1/this_profile_locked" | word)
    terminal=$(printf '%s' "$profile/1/${rows[i]}/1" | word)
    command="$script $profile ${rows[i + 1]//\/T/\/1}"
    said "qor-repair: refused: $path is in use by process $pid (daemon), nothing in $terminal changed; stop it, then run: $command"
    (cd "$open" && sh -c "$command") >/dev/null || fail "sh: $command failed"
    (cd "$open" && bash -c "$script $profile ${rows[i + 1]//\/T/\/2}") >/dev/null || fail "bash: terminal 2 of ${rows[i + 1]}"
    expect "$profile/1/${rows[i]}/1" "daemon 700 directory"
    expect "$profile/1/${rows[i]}/2" "daemon 700 directory"
  done
  [ "$(find "$profile/1" -mindepth 2 -maxdepth 2 -printf x | wc -c)" -eq ${#rows[@]} ] ||
    fail "terminals made: $(find "$profile/1" -mindepth 2 -maxdepth 2)"
  [ "$planted" = "$(listing "$open")" ] || fail "the directory the commands ran in changed"
}

# The shared log holds daemon's own directory and nobody's (their kits'
# log directories), each with its user's lines; the move names daemon
# alone, as daemon's line prints it. nobody's log directory is made all
# the same, nobody's, 0700, and its lines moved in, nobody's still: its
# next start logs there. With $1 "linked", a file of nobody's with a second
# name, and a directory of nobody's at a name not its own, stay in the
# older log, each named with why, as the users' own directories are: the
# last line then advises no removal; without, all that is left is root's,
# and it does.
unnamed_users_log_case() {
  local here=$work/unnamed-$1
  mkdir -m 0755 "$here"
  older_profile "$here/site"
  local profile=$here/site/var/qor log=$here/site/var/qor/log
  mkdir -m 1777 "$log"
  install -m 0644 /dev/null "$log/261214.tessik.root.log"
  install -d -o daemon -m 0755 "$log/daemon"
  as_nobody mkdir -m 0755 "$log/nobody"
  printf "daemon's line\n" | install -o daemon -m 0644 /dev/stdin "$log/daemon/261214.linqor.daemon.log"
  printf "nobody's line\n" | as_nobody sh -c 'umask 077 && cat >"$1"' - "$log/nobody/261214.linqor.nobody.log"
  if [ "$1" = linked ]; then
    as_nobody touch "$log/nobody/261214.hard.nobody.log"
    as_nobody ln "$log/nobody/261214.hard.nobody.log" "$log/second-name"
    as_nobody mkdir -m 0700 "$log/nobody.mine"
  fi

  move 0 "$profile" daemon
  expect "$log/nobody" "nobody 700 directory"
  expect "$log/nobody/261214.linqor.nobody.log" "nobody 600 regular file"
  [ "$(cat "$log/nobody/261214.linqor.nobody.log")" = "nobody's line" ] || fail "nobody's lines were not kept"
  [ "$(ls -A "$log/nobody")" = 261214.linqor.nobody.log ] || fail "log/nobody holds: $(ls -A "$log/nobody")"
  expect "$log/daemon/261214.linqor.daemon.log" "daemon 644 regular file"
  said "qor-repair: $log/nobody: made, nobody's, 0700"
  said "qor-repair: $log/nobody: 1 files moved in"
  said "qor-repair: $log/daemon: 1 files moved in"
  aside_of "$log"
  if [ "$1" = linked ]; then
    said "qor-repair: left in $aside: $aside/nobody/261214.hard.nobody.log (nobody's file, 0644, 2 links: a hard link may be another's name for it)"
    said "qor-repair: left in $aside: $aside/daemon (root's directory, 0700: its user's own log directory, its user's files moved out, what stays named below)"
    said "qor-repair: left in $aside: $aside/nobody.mine (nobody's directory, 0700: a directory, moved from only where it is a user's own at its user's name, not entered)"
    said "qor-repair: left in $aside for root to look at: 5 entries; to list them, run: ls -laR $aside"
    said "qor-repair: some left in $aside may be other users', which stay theirs: it is not to be removed"
    ! grep -qF "rm -r" <<<"$output" || fail "removal advised of what holds nobody's file:
$output"
  else
    said "qor-repair: left in $aside for root to look at: 2 entries; to list them, run: ls -laR $aside"
    said "qor-repair: all left in $aside is root's; once root has looked at it, run: rm -r $aside"
  fi
}

# A one-terminal run on an older site sets its shared log aside with the
# files of users it does not name left in it; the move after it, naming
# them, empties their files from that aside into their own log directories,
# and names what is left, its removal advised once all of it is root's.
earlier_aside_case() {
  local here=$work/earlier-aside
  mkdir -m 0755 "$here"
  older_profile "$here/site"
  local profile=$here/site/var/qor log=$here/site/var/qor/log
  mkdir -m 1777 "$log"
  install -m 0644 /dev/null "$log/261214.tessik.root.log"
  install -o daemon -m 0644 /dev/null "$log/261214.linqor.daemon.log"
  printf "nobody's line\n" | as_nobody sh -c 'umask 077 && cat >"$1"' - "$log/261214.linqor.nobody.log"

  move 0 "$profile" daemon
  aside_of "$log"
  local first=$aside
  said "qor-repair: left in $first for root to look at: 1 entries; to list them, run: ls -laR $first"
  said "qor-repair: some left in $first may be other users', which stay theirs: it is not to be removed"
  move 0 "$profile" daemon nobody
  aside_of "$log"
  [ "$aside" = "$first" ] || fail "the move set the log aside again: $aside"
  expect "$log/nobody/261214.linqor.nobody.log" "nobody 600 regular file"
  [ "$(cat "$log/nobody/261214.linqor.nobody.log")" = "nobody's line" ] || fail "nobody's lines were not kept"
  said "qor-repair: $log/nobody: made, nobody's, 0700"
  said "qor-repair: $log/nobody: 1 files moved in"
  said "qor-repair: left in $first for root to look at: 0 entries; to list them, run: ls -laR $first"
  said "qor-repair: all left in $first is root's; once root has looked at it, run: rm -r $first"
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
  said "qor-repair: refused: $file (root's file, 0644): larger than 1048576 bytes, not read: it may hold a password group or others may read; to close it, then run the move again: chmod go= $file"
  expect "$file" "root 644 regular file"
  chmod go= "$file"
  move 0 --settings "$here/etc" "$profile" daemon=1/shop/1
}

a_case base base_case
a_case location_up way_case location-up 1/shop ..
a_case location_elsewhere way_case location-elsewhere 1/shop HERE/elsewhere
a_case location_file way_case location-file 1/shop file
a_case partner_elsewhere way_case partner-elsewhere 1 HERE/elsewhere
a_case race race_case
a_case settings_several settings_case several "daemon=1/shop/1 nobody=1/shop/2"
a_case settings_one settings_case one "daemon=1/shop/1"
a_case held_store_root held_store_case root
a_case held_store_daemon held_store_case daemon
a_case aside_store_junk aside_store_case junk "not a store SQLite can read whole (file is not a database): the kit makes a fresh store"
a_case aside_store_theirs aside_store_case theirs "the store is another user's, never copied in: the kit makes its own"
a_case theirs theirs_case
a_case unnamed_users_log_linked unnamed_users_log_case linked
a_case unnamed_users_log_alone unnamed_users_log_case alone
a_case names names_case
a_case earlier_aside earlier_aside_case
a_case large_settings large_settings_case
cases_end
