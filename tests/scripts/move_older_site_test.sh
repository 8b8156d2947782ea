#!/usr/bin/env bash
# scripts/move-older-site.sh on sites an older kit left open, where the user
# nobody planted links to root's directories elsewhere at the names the move
# makes and walks (log/root, log/USER, a partner, a location, a terminal),
# and raced the move through a descriptor it opened before: it must follow
# none, change no owner or mode by a path another user may still write, leave
# their targets as they were, move only the user's own single-link files
# into fresh directories and name the rest; close a store others may write;
# take the passwords out of the settings every user reads, and point an older
# .logconf at each user's own log directory. The user daemon stands for a
# register user (nobody too, where the settings name two). Then a second run
# changes nothing.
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
# $work/helper.out. Returns once that line is written.
start_as_nobody() {
  local code=$1 fifo=$work/ready
  shift
  rm -f "$fifo"
  mkfifo -m 0600 "$fifo"
  "${nobody[@]}" /usr/bin/python3 -I -c "$code" "$@" 3>"$fifo" >"$work/helper.out" 2>&1 &
  helpers+=($!)
  read -r -t 60 _ <"$fifo" || fail "the helper never got ready: $(cat "$work/helper.out")"
  rm -f "$fifo"
}
# Stops the last helper started, or with "wait" waits for it to end by
# itself; its findings in $helper_said.
helper_said=
stop_helper() {
  local pid=${helpers[-1]}
  [ "${1:-}" = wait ] || kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'helpers[-1]'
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
  expect "$terminal/base/qor.db3" "daemon 644 regular empty file"
  expect "$terminal/base/qor.db3-wal" "daemon 644 regular empty file"
  expect "$terminal/base/qor.db3-shm" "daemon 640 regular empty file"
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
  said "move-older-site.sh: $terminal/base/qor.db3-wal: closed to others' writes: 0666 is now 0644"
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
  as_nobody mv "$base/qor.db3" "$base/D/shadow"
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
    local emptied="$declaration
<EnvVars $attributes KeyFilePath=\"\" CertFilePath=\"\" KeyPassword=\"\" ProxyUserId=\"u\" ProxyUserPass='' EchoURL=\"e\"/>"
    [ "$(cat "$etc/env_vars.xml")" = "$emptied" ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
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

base_case
way_case location-up 1/shop ..
way_case location-elsewhere 1/shop HERE/elsewhere
way_case location-file 1/shop file
way_case partner-elsewhere 1 HERE/elsewhere
race_case
settings_case several "daemon=1/shop/1 nobody=1/shop/2"
settings_case one "daemon=1/shop/1"
exit $failed
