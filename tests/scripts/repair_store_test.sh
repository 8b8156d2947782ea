#!/usr/bin/env bash
# The repair (qor_repair/, installed as qor-repair) and the store in a
# terminal's base, where the terminal's own user (daemon) or another local
# user (nobody, a second register user too) left things at the store's
# names: SQLite opens nothing by a name the terminal's user can rename in;
# only the user's or root's own files are set aside paired with a store,
# another user's file and a -wal or journal beside no store alone, under a
# name SQLite never pairs, but for a -wal whose store a run cut short set
# aside, which joins it; a store's copy costs what it holds, not its size (a
# hole); the user's store is replaced by a checked copy whatever its other
# names, its old file set aside unchanged, and what is set aside reads every
# row, read as a site's README says, changing nothing; a check that runs
# past its processor bound sets the store aside and the run ends; one its
# user stops, or one that cannot make or write its files (no inode, no
# block left to its user), refuses the terminal, its store as it stands,
# and the run goes on, as does a store that grows as it is copied; the
# reading of an aside says such a stop is none of the store's, shows each
# row so that none reads as a line of the repair's, and says "read whole"
# of no file cut short. Two copies may run at once.
#   repair_store_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL [CASE]
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
ask_case "${@:4}"
# A second run of the repair for daemon's terminal changes nothing in base.
second_run_keeps_base() {
  local first
  first=$(standing "$base")
  repair 0 daemon=1/shop/1
  [ "$first" = "$(standing "$base")" ] || fail "the second run changed base"
}
# The repair on the profile $profile for the targets given (run_repair).
repair() {
  local want=$1
  shift
  run_repair "$want" "$profile" "$@"
}

# An older site in $work/$1 (its profile $profile, open to every user as an
# older kit left it, with terminal 1's base at $base); $here set.
here=
profile=
base=
site() {
  here=$work/$1
  mkdir -m 0755 "$here" "$here/site"
  profile=$here/site/qor
  base=$profile/1/shop/1/base
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$base"
}

# A store at $1 in the mode its journal takes ($2: wal or delete), of the
# user $3, mode $4, holding the rows after them: those after "--" only in
# its -wal (WAL) or rolled back from its journal (delete: the rows before
# "--" are the store's, those after it were being written when its program
# ended, their pages in the store, the store's pages before them in a hot
# journal).
store() {
  local path=$1 mode=$2 owner=$3 bits=$4
  shift 4
  /usr/bin/python3 -I -c '
import os, shutil, sqlite3, sys
store, mode, rows = sys.argv[1], sys.argv[2], sys.argv[3:]
kept, later = rows[:rows.index("--")], rows[rows.index("--") + 1:]
made = os.path.join(os.path.dirname(store), ".made")
connection = sqlite3.connect(made, isolation_level=None)
connection.execute("PRAGMA journal_mode=" + mode)
connection.execute("CREATE TABLE operations (text TEXT)")
connection.executemany("INSERT INTO operations VALUES (?)", [(row,) for row in kept])
if mode == "wal":
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    connection.execute("PRAGMA wal_autocheckpoint=0")
    connection.executemany("INSERT INTO operations VALUES (?)", [(row,) for row in later])
    ends = ("", "-wal")
else:
    # The pages go to the store before the commit: its journal stays hot.
    connection.execute("PRAGMA cache_size=1")
    connection.execute("BEGIN")
    connection.executemany("INSERT INTO operations VALUES (?)", [(row * 2000,) for row in later])
    ends = ("", "-journal")
for end in ends:
    if os.path.exists(made + end):
        shutil.copyfile(made + end, store + end)
os._exit(0)
' "$path" "$mode" "$@"
  rm -f "${path%/*}/.made" "${path%/*}/.made-journal" "${path%/*}/.made-wal" "${path%/*}/.made-shm"
  local end
  for end in "" -wal -journal; do
    [ ! -e "$path$end" ] || { chown "$owner" "$path$end" && chmod "$bits" "$path$end"; }
  done
}
# nobody, who may write the 0666 store at $1, adds to it an index whose
# check costs about a second a row, for hours; what it wrote stays in the
# store's -wal. Another user who may write it ($2) does so alike.
slow_index() {
  local user=${2:-nobody}
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups /usr/bin/python3 -I -c '
import os, sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("PRAGMA wal_autocheckpoint=0")
connection.execute("CREATE TABLE slow (v INTEGER)")
# Each key as the slower expression gives it: the check finds none wrong.
connection.execute("CREATE INDEX slow_v ON slow ((v * 2))")
connection.execute("BEGIN")
connection.executemany("INSERT INTO slow VALUES (?)", [(20000000,)] * 20000)
connection.execute("COMMIT")
connection.execute("PRAGMA writable_schema=ON")
connection.execute("UPDATE sqlite_master SET sql = replace(sql, \"(v * 2)\", \"length(hex(zeroblob(v)))\") WHERE name = \"slow_v\"")
# Ended unasked: what it wrote stays in the -wal.
os._exit(0)
' "$1"
  rm -f "$1-shm"
}

# The rows of the store at $1, read from that one file as it stands.
rows() {
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect("file:" + sys.argv[1] + "?immutable=1", uri=True)
print(" ".join(row[0][:12] for row in connection.execute("SELECT text FROM operations ORDER BY rowid")))
' "$1" 2>&1
}
# The rows of table operations a reading ($1) printed, each cut to 12
# characters: a row's line is "row: " and its one value quoted; any other
# line there is given as "?" and its number.
operations_rows() {
  awk '$0 == "table \"operations\": \"text\"" { on = 1; next } /^(table |qor-repair: )/ { on = 0 }
    on { v = $0; if (sub(/^row: "/, "", v) && sub(/"$/, "", v)) print substr(v, 1, 12); else print "?" NR }' \
    <<<"$1" | xargs
}
# The rows of the store set aside at $1, read as a site's README says
# (qor-repair --read); what it said instead where it did not exit 0.
read_aside() {
  local status=0 out
  out=$(timeout -s KILL 300 "$script" --read "$1" 2>&1) || status=$?
  [ "$status" -eq 0 ] || {
    echo "exited $status: $out"
    return
  }
  operations_rows "$out"
}
# No work directory of a run's own is left in the profile root: what it set
# aside there stays.
no_work_left() {
  [ -z "$(find "$profile" -maxdepth 1 -name '.qor-move-*' ! -name '*.older-*')" ] ||
    fail "a work directory is left: $(ls -A "$profile")"
}
# Each entry below $1 as it stands: name, inode, owner, mode, links, text.
standing() {
  (cd "$1" && find . -mindepth 1 -printf '%p %i %u %m %n %y ' -exec sh -c 'if [ -f "$1" ]; then md5sum <"$1"; else echo; fi' - {} \; |
    sort)
}
# The line of the last run's output that is $1, then " (uid N, gid N)" for
# the ids of no user.
no_user_said() {
  local line id
  line=$(grep -F "$1 (uid " <<<"$output") || true
  id=${line#"$1 (uid "}
  id=${id%%,*}
  if [ "$line" != "$1 (uid $id, gid $id)" ] || ! no_user_id "$id"; then
    fail "no line
$1 (uid N, gid N), N no user's,
in:
$output"
  fi
}
# "<owner>'s file, <mode>", as the repair describes the file $1.
described() { printf "%s's file, %04d" "$(stat -c %U "$1")" "$(stat -c %a "$1")"; }
# The one base name in $1 a store was set aside to, in $aside:
# qor.db3.older-<date and time>, letters perhaps after it.
store_aside() {
  local found
  found=$(cd "$1" && ls -A | sed -E 's/-(journal|wal|shm)$//' | grep -xE 'qor\.db3\.older-[0-9]{14}(-[a-z]{6})?' |
    sort -u) || true
  aside=$1/$found
  [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ] && return
  fail "not one store set aside in $1: $(ls -A "$1" | xargs)"
  return 1
}
# The one name in $1 the file $2 was set aside to alone, in $aside.
alone_aside() {
  local found=("$1/$2".older-*)
  aside=${found[0]}
  [ ${#found[@]} -eq 1 ] && [ -e "$aside" ] && return
  fail "not one $2 set aside alone in $1: $(ls -A "$1" | xargs)"
  return 1
}

# Starts, as the user $1 in the directory $2, the python3 program $3 with
# the arguments after it, which writes a line to descriptor 3 once it is
# ready and what it finds to $work/helper.out, and ends by itself; returns
# once it is ready.
start_as() {
  local user=$1 in=$2 code=$3 fifo=$work/ready
  shift 3
  rm -f "$fifo"
  mkfifo -m 0600 "$fifo"
  (cd "$in" && exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups /usr/bin/python3 -I -c "$code" \
    "$@" 3>"$fifo" >"$work/helper.out" 2>&1) &
  helpers+=($!)
  read -r -t 60 _ <"$fifo" || fail "the helper never got ready: $(cat "$work/helper.out")"
  rm -f "$fifo"
}
# Waits for the last helper started to end by itself; what it found in
# $helper_said.
helper_said=
wait_helper() {
  wait "${helpers[-1]}" || true
  unset 'helpers[-1]'
  helper_said=$(cat "$work/helper.out")
}

# The start of a python3 program for start_as: made(path) tells, once it
# has said it is ready, the name of each entry made or renamed in at path
# and inotify's mask for it (IN_ISDIR, 0x40000000, marks a directory).
watching='
import ctypes, os, struct, sys
def made(path):
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(0)
    # Made or renamed in.
    libc.inotify_add_watch(watch, path.encode(), 0x100 | 0x80)
    os.write(3, b"ready\n")
    os.close(3)
    while True:
        data = os.read(watch, 65536)
        at = 0
        while at < len(data):
            mask, length = struct.unpack_from("iIII", data, at)[1::2]
            name = data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
            at += 16 + length
            yield name, mask
'

# daemon's process, its working directory in terminal 1's base (daemon's),
# started before the run and holding no lock, watches base and swaps any
# directory made there for a link to nobody's base (terminal 2, a second
# register user's, its rows partly in its -wal). No directory is made in
# base; SQLite opens no file of terminal 2's: its private store and -wal
# stand as they were; terminal 1's store is a checked copy of every row.
work_directory_case() {
  site work
  chown daemon "$base"
  chmod 0755 "$base"
  store "$base/qor.db3" wal daemon 0666 one-a one-b -- one-c
  local other=$profile/1/shop/2/base
  install -d -m 0777 "$profile/1/shop/2"
  install -d -o nobody -m 0700 "$other"
  store "$other/qor.db3" wal nobody 0600 two-a two-b -- two-c two-d two-e two-f two-g
  local before
  before=$(stat -c %i "$other/qor.db3" && md5sum <"$other/qor.db3" && md5sum <"$other/qor.db3-wal")
  start_as daemon "$base" "$watching"'
for name, mask in made("."):
    if name == "end-of-run":
        sys.exit(0)
    if mask & 0x40000000 and mask & 0x100:
        print("directory made:", name, flush=True)
        try:
            os.rename(name, name + "-moved")
            os.symlink(sys.argv[1], name)
            print("swapped:", name, flush=True)
        except OSError as error:
            print("not swapped:", name, error, flush=True)
' "$other"
  repair 0 daemon=1/shop/1 nobody=1/shop/2
  touch "$base/end-of-run"
  wait_helper
  [ -z "$helper_said" ] || fail "in base: $helper_said"
  rm -f "$base/end-of-run"
  [ "$(rows "$base/qor.db3")" = "one-a one-b one-c" ] || fail "terminal 1's store holds: $(rows "$base/qor.db3")"
  [ "$(read_aside "$other/qor.db3")" = "two-a two-b two-c two-d two-e two-f two-g" ] ||
    fail "terminal 2's store holds: $(read_aside "$other/qor.db3")"
  ! grep -rqs two- "$base" || fail "terminal 2's rows are in terminal 1: $(grep -rls two- "$base" | xargs)"
  no_work_left
  # Terminal 2's own private store stays as it was: inode and bytes.
  [ "$(stat -c %i "$other/qor.db3" && md5sum <"$other/qor.db3" && md5sum <"$other/qor.db3-wal")" = "$before" ] ||
    fail "terminal 2's store or -wal changed"
}

# daemon's own store in a rollback journal's mode (0666, five rows), with a
# second name nobody made elsewhere, and nobody's hot journal of its own
# beside it (of a store of no rows). The journal is set aside alone, where
# only root reaches it, never played in; the store is replaced by a checked
# copy of its five rows, its old file set aside unchanged, and read as the
# README says it gives its five rows and changes nothing.
other_journal_case() {
  site journal
  store "$base/qor.db3" delete daemon 0666 r1 r2 r3 r4 r5 --
  install -d -o nobody -m 0755 "$here/nobody"
  as_nobody ln "$base/qor.db3" "$here/nobody/linked"
  store "$here/nobody/empty" delete nobody 0644 -- x1 x2 x3 x4 x5 x6 x7 x8
  [ "$(read_aside "$here/nobody/empty")" = "" ] || fail "nobody's journal does not empty a store"
  as_nobody cp "$here/nobody/empty-journal" "$base/qor.db3-journal"
  local was_store was_journal store_before journal_before linked_before
  was_store=$(described "$base/qor.db3")
  was_journal=$(described "$base/qor.db3-journal")
  store_before=$(stat -c %i "$base/qor.db3")
  journal_before=$(md5sum <"$base/qor.db3-journal")
  linked_before=$(md5sum <"$here/nobody/linked")

  repair 0 daemon=1/shop/1
  [ "$(rows "$base/qor.db3")" = "r1 r2 r3 r4 r5" ] || fail "the store holds: $(rows "$base/qor.db3")"
  expect "$base/qor.db3" "daemon 600 regular file"
  roots_of "${base%/base}" && {
    aside=$roots/base/qor.db3-journal
    [ "$(md5sum <"$aside")" = "$journal_before" ] || fail "nobody's journal changed"
    said "qor-repair: $base/qor.db3-journal ($was_journal): another user's or not a regular file: never played in: set aside whole where only root reaches it: $aside"
  }
  store_aside "$base" || return 0
  [ "$(stat -c %i "$aside")" = "$store_before" ] || fail "$aside is not the old store"
  [ ! -e "$aside-journal" ] || fail "a journal is paired with $aside"
  local before
  before=$(standing "$base")
  [ "$(read_aside "$aside")" = "r1 r2 r3 r4 r5" ] || fail "$aside reads: $(read_aside "$aside")"
  [ "$before" = "$(standing "$base")" ] || fail "reading $aside changed base"
  [ "$(md5sum <"$here/nobody/linked")" = "$linked_before" ] || fail "the store's other name changed"
  said "qor-repair: $base/qor.db3 ($was_store): qor.db3 has 2 names, nothing is changed through them: a checked copy takes the store's name: set aside whole: $aside"
  said "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600"
}

# daemon's -wal and journal beside no store: each set aside alone, whole,
# under a name SQLite never pairs with a store (no qor.db3.older-… stands
# for SQLite to open and empty them), the line saying what each holds and
# that SQLite cannot read it without its store; nothing reads or removes
# them later.
lone_companions_case() {
  site lone
  store "$base/qor.db3" wal daemon 0600 w1 -- w2 w3
  mv "$base/qor.db3" "$here/gone"
  store "$here/gone" delete daemon 0600 j1 -- j2
  mv "$here/gone-journal" "$base/qor.db3-journal"
  local end before=() shown=()
  for end in -journal -wal; do
    before+=("$(md5sum <"$base/qor.db3$end")")
    shown+=("$(described "$base/qor.db3$end")")
  done

  repair 0 daemon=1/shop/1
  local name
  for name in "$base"/qor.db3*; do
    case ${name##*/} in
      qor.db3 | qor.db3.older-* | *-journal | *-wal | *-shm) fail "a name SQLite pairs stands in base: ${name##*/}" ;;
    esac
  done
  local holds=("its store's pages as they were before a write left unfinished" "the rows its store had not yet taken in")
  local i=0
  for end in -journal -wal; do
    alone_aside "$base" "qor.db3$end" && {
      [ "$(md5sum <"$aside")" = "${before[$i]}" ] || fail "$aside changed"
      said "qor-repair: $base/qor.db3$end (${shown[$i]}): beside no qor.db3 of daemon's or root's: it holds ${holds[$i]}, which SQLite cannot read without its store: never played into a new store: set aside whole: $aside"
    }
    i=$((i + 1))
  done
  second_run_keeps_base
}

# daemon's own 0600 store in WAL mode, rows only in its -wal, its file with
# a second name in root's backup directory: replaced by a checked copy of
# every row, daemon's, 0600, one name; the old file and its -wal set aside
# paired, unchanged, read as the README says with every row, changing
# neither them nor the backup.
linked_store_case() {
  site linked
  store "$base/qor.db3" wal daemon 0600 l1 -- l2 l3
  mkdir -m 0700 "$here/backup"
  ln "$base/qor.db3" "$here/backup/qor.db3"
  local was before backup
  was=$(described "$base/qor.db3")
  before=$(stat -c %i "$base/qor.db3")
  backup=$(standing "$here/backup")

  repair 0 daemon=1/shop/1
  expect "$base/qor.db3" "daemon 600 regular file"
  [ "$(stat -c %h "$base/qor.db3")" = 1 ] || fail "the store has $(stat -c %h "$base/qor.db3") names"
  [ "$(rows "$base/qor.db3")" = "l1 l2 l3" ] || fail "the store holds: $(rows "$base/qor.db3")"
  store_aside "$base" || return 0
  [ "$(stat -c %i "$aside")" = "$before" ] || fail "$aside is not the old store"
  local aside_before
  aside_before=$(standing "$base")
  [ "$(read_aside "$aside")" = "l1 l2 l3" ] || fail "$aside reads: $(read_aside "$aside")"
  [ "$aside_before" = "$(standing "$base")" ] || fail "reading $aside changed base"
  [ "$backup" = "$(standing "$here/backup")" ] || fail "the backup changed"
  local why="qor.db3 has 2 names, nothing is changed through them: a checked copy takes the store's name: set aside whole"
  said "qor-repair: $base/qor.db3 ($was): $why: $aside"
  said "qor-repair: $base/qor.db3-wal ($was): $why: $aside-wal"
}

# What a run killed between the moves of a store set aside under paired
# names leaves: daemon's store, its rows partly in its -wal, at
# qor.db3.older-<stamp>, its -wal still at qor.db3-wal. Beside them at such
# names stand what is not that -wal's store: daemon's store set aside
# before the -wal was last written, under a later stamp; daemon's
# directory and nobody's file, made after it. The -wal joins its store
# alone, said, and the store read as the README says gives every row.
killed_pairing_case() {
  site pairing
  local left=$base/qor.db3.older-20261201093000 earlier=$base/qor.db3.older-20991231235959
  local others=("$earlier" "$base/qor.db3.older-20991231235958" "$base/qor.db3.older-20991231235957")
  store "$earlier" delete daemon 0600 old --
  store "$base/qor.db3" wal daemon 0600 p1 p2 -- p3 p4
  install -d -o daemon -m 0700 "${others[1]}"
  install -o nobody -m 0644 /dev/null "${others[2]}"
  mv "$base/qor.db3" "$left"
  [ "$(read_aside "$left")" = "p1 p2" ] || fail "the store left without its -wal reads: $(read_aside "$left")"
  local was before
  was=$(described "$base/qor.db3-wal")
  before=$(md5sum <"$base/qor.db3-wal")

  repair 0 daemon=1/shop/1
  [ "$(md5sum 2>&1 <"$left-wal")" = "$before" ] || fail "the -wal is not with its store: $(ls -A "$base" | xargs)"
  [ "$(read_aside "$left")" = "p1 p2 p3 p4" ] || fail "$left reads: $(read_aside "$left")"
  said "qor-repair: $base/qor.db3-wal ($was): beside no qor.db3 of daemon's or root's: its store, set aside by a run cut short after its last write: paired with it: set aside whole: $left-wal"
  local other
  for other in "${others[@]}"; do
    [ ! -e "$other-wal" ] || fail "the -wal is paired with ${other##*/}"
  done
  [ "$(read_aside "$earlier")" = "old" ] || fail "$earlier reads: $(read_aside "$earlier")"
  second_run_keeps_base
}

# nobody, who may write an older site's 0666 store of daemon's, makes it
# long, a hole past its pages (where the temporary file system keeps holes
# and tells where they are): the copy costs what the store holds, not its
# size, whether that size leaves no room for two copies (200 GB, its rows
# partly in its -wal) or leaves room (1 GiB, in a rollback journal's mode,
# where the check changes no size). The store is a checked copy of every
# row, in a few blocks; the old file, set aside unchanged, reads every row
# as the README says.
sparse_store_case() {
  local size rows was before
  while read -r size rows; do
    site "sparse-$size"
    # shellcheck disable=SC2086
    store "$base/qor.db3" $rows
    if ! as_nobody truncate -s "$size" "$base/qor.db3" 2>/dev/null || ! /usr/bin/python3 -I -c '
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
sys.exit(os.fstat(fd).st_blocks * 512 > 1 << 20 or os.lseek(fd, 0, os.SEEK_HOLE) > 1 << 20)
' "$base/qor.db3"; then
      echo "sparse_store_case: skipped, $work keeps no holes in a file of $size"
      continue
    fi
    was=$(described "$base/qor.db3")
    before=$(stat -c %i "$base/qor.db3")

    repair 0 daemon=1/shop/1
    [ "$(rows "$base/qor.db3")" = "h1 h2 h3" ] || fail "$size: the store holds: $(rows "$base/qor.db3")"
    expect "$base/qor.db3" "daemon 600 regular file"
    [ "$(($(stat -c '%b * %B' "$base/qor.db3")))" -le $((1 << 20)) ] ||
      fail "$size: the store takes $(($(stat -c '%b * %B' "$base/qor.db3"))) bytes"
    said "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600"
    store_aside "$base" && {
      [ "$(stat -c %i "$aside")" = "$before" ] || fail "$size: $aside is not the old store"
      [ "$(read_aside "$aside")" = "h1 h2 h3" ] || fail "$size: $aside reads: $(read_aside "$aside")"
      said "qor-repair: $base/qor.db3 ($was): root's, or others could read or write it and may hold it open from before: a checked copy takes the store's name: set aside whole: $aside"
    }
    no_work_left
  done <<'EOF'
200G wal daemon 0666 h1 h2 -- h3
1G delete daemon 0666 h1 h2 h3 --
EOF
}

# A site of two register users, daemon's terminal 1 and nobody's terminal
# 2, where nobody linked its own 0666 store in at terminal 1's store's
# name (daemon's moved away). Terminal 2 keeps every row in a checked copy
# of nobody's, its old file set aside unchanged; terminal 1 sets the link
# aside alone, where only root reaches it, and takes none of terminal 2's
# rows.
second_user_case() {
  site second
  store "$base/qor.db3" wal daemon 0666 mine -- mine-too
  local other=$profile/1/shop/2/base
  install -d -m 0777 "$profile/1/shop/2" "$other"
  store "$other/qor.db3" wal nobody 0666 second-1 second-2 -- second-3
  as_nobody mv "$base/qor.db3" "$base/mine"
  as_nobody rm "$base/qor.db3-wal"
  as_nobody ln "$other/qor.db3" "$base/qor.db3"
  local before was
  before=$(stat -c %i "$other/qor.db3")
  was=$(described "$other/qor.db3")

  repair 0 daemon=1/shop/1 nobody=1/shop/2
  expect "$other/qor.db3" "nobody 600 regular file"
  [ "$(rows "$other/qor.db3")" = "second-1 second-2 second-3" ] || fail "terminal 2's store holds: $(rows "$other/qor.db3")"
  [ ! -e "$base/qor.db3" ] || fail "terminal 1 has a store: $(rows "$base/qor.db3")"
  store_aside "$other" && {
    [ "$(stat -c %i "$aside")" = "$before" ] || fail "$aside is not terminal 2's old store"
    [ "$(read_aside "$aside")" = "second-1 second-2 second-3" ] || fail "$aside reads: $(read_aside "$aside")"
    said "qor-repair: $other/qor.db3 ($was): qor.db3 has 2 names, nothing is changed through them: a checked copy takes the store's name: set aside whole: $aside"
  }
  roots_of "${base%/base}" && {
    aside=$roots/base/qor.db3
    [ "$(stat -c %i "$aside")" = "$before" ] || fail "$aside is not terminal 2's old store"
    said "qor-repair: $base/qor.db3 ($was): the store is another user's, never copied in: the kit makes its own: set aside whole where only root reaches it: $aside"
  }
  [ -z "$(grep -rls second- "${base%/base}")" ] ||
    fail "terminal 2's rows in terminal 1: $(grep -rls second- "${base%/base}" | xargs)"
}

# nobody rewrote an older site's 0666 store with an index whose check costs
# about a second a row, for hours (slow_index); a copy left by a run cut short lies in
# the profile root, and one another run still holds. The check is ended at
# its bound: the store set aside whole with its -wal, paired, unchanged,
# said; the terminal daemon's; the left copy set aside whole and said, the
# held one kept; a second run ends too.
slow_check_case() {
  site slow
  store "$base/qor.db3" wal root 0666 k1 -- k2
  slow_index "$base/qor.db3"
  local left=$profile/.qor-move-leftover held=$profile/.qor-move-heldbyrun
  install -d -m 0700 "$left" "$held"
  install -m 0600 /dev/null "$left/qor.db3"
  local fifo=$work/held
  mkfifo -m 0600 "$fifo"
  flock "$held" sh -c 'echo ready >"$1"; read -r _ <"$1"' - "$fifo" &
  helpers+=($!)
  read -r _ <"$fifo"
  local end before=() shown=()
  for end in "" -wal; do
    before+=("$(stat -c %i "$base/qor.db3$end") $(md5sum <"$base/qor.db3$end")")
    shown+=("$(described "$base/qor.db3$end")")
  done

  repair 0 daemon=1/shop/1
  echo go >"$fifo"
  wait "${helpers[-1]}" || true
  unset 'helpers[-1]'
  rm -f "$fifo"
  if grep -qxF "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600" <<<"$output"; then
    fail "the check of the slow index ended whole within its bound: on this machine it does not cost the hours it must"
    return
  fi
  expect "$profile/1/shop/1" "daemon 700 directory"
  [ ! -e "$base/qor.db3" ] || fail "the store is left at its name"
  store_aside "$base" && {
    local i=0 seconds
    seconds=$(grep -oE 'ran past [0-9]+ seconds' <<<"$output" | head -1 | grep -oE '[0-9]+') || true
    for end in "" -wal; do
      [ "$(stat -c %i "$aside$end") $(md5sum <"$aside$end")" = "${before[$i]}" ] || fail "$aside$end changed"
      said "qor-repair: $base/qor.db3$end (${shown[$i]}): SQLite's check of its copy ran past ${seconds:-N} seconds of processor time, its bound for a store of this size: the kit makes a fresh store: set aside whole: $aside$end"
      i=$((i + 1))
    done
  }
  alone_aside "$profile" .qor-move-leftover && {
    [ -e "$aside/qor.db3" ] || fail "the copy left by a run cut short is not kept whole"
    said "qor-repair: $left (root's directory, 0700): left by a run cut short, or renamed to a store copy's name: set aside whole: $aside"
  }
  [ -d "$held" ] || fail "the copy another run holds is removed"
  rmdir "$held"
  no_work_left
  second_run_keeps_base
}

# A store of the user $2 at $1, mode $4, in WAL mode: $3 rows of a
# kilobyte with an index on them, three more only in its -wal, and $5 (none
# where not given) of a table beside whose generated column, and the index
# on it, each build a text of 40 MB. Its check costs a fraction of a second
# of the processor, and about a second more for each of those: work that
# outlasts a watch's look on a machine many times faster, and stays far
# inside its bound (two seconds a megabyte) on a slow one. Its bound on the
# clock is an hour.
large_store() {
  /usr/bin/python3 -I -c '
import os, sqlite3, sys
store, count, costly = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
connection = sqlite3.connect(store, isolation_level=None)
connection.execute("PRAGMA journal_mode=wal")
connection.execute("CREATE TABLE operations (text TEXT)")
connection.execute("CREATE INDEX operations_text ON operations (text)")
connection.execute("BEGIN")
connection.executemany("INSERT INTO operations VALUES (?)", [("row-%06d-" % i + "x" * 1000,) for i in range(count)])
if costly:
    connection.execute("CREATE TABLE costly (v INTEGER, g INTEGER GENERATED ALWAYS AS (length(hex(zeroblob(v)))) VIRTUAL)")
    connection.execute("CREATE INDEX costly_g ON costly (g)")
    connection.executemany("INSERT INTO costly (v) VALUES (?)", [(20000000,)] * costly)
connection.execute("COMMIT")
connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
connection.execute("PRAGMA wal_autocheckpoint=0")
connection.executemany("INSERT INTO operations VALUES (?)", [("row-%06d" % i,) for i in range(count, count + 3)])
# Ended unasked: what it wrote last stays in the -wal.
os._exit(0)
' "$1" "$3" "${5:-0}"
  rm -f "$1-shm"
  chown "$2" "$1" "$1-wal"
  chmod "$4" "$1" "$1-wal"
}
# How many rows the store at $1 holds, and the last one's start, read from
# that one file as it stands.
row_count() {
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect("file:" + sys.argv[1] + "?immutable=1", uri=True)
print(*connection.execute("SELECT count(*), substr(max(text), 1, 10) FROM operations").fetchone())
' "$1" 2>&1
}

# The repair run with the arguments after $1 and $2 while a process of the
# user $1 watches the processes below it for its store's check (or its
# reading), as $2 says: "own", the first one of $1's, as a user sees its
# own check; "copy" (root's watch), the first one that holds the copy open,
# which SQLite opens once the check runs as what it is; "lower", as "own".
# It stops that one (SIGSTOP) and says, in $helper_said, "stopped", or for
# "copy" what /proc shows of it first: its ids, its groups, its
# capabilities, whether it may gain more, and the owner of its /proc
# entries ("/proc 0": not dumpable); for "lower" it lowers its processor
# limit to a second instead (prlimit, as its user may), once the check has
# used more than that (its time read back from /proc, so that the kernel
# ends it at its next tick, however fast the machine), and says "lowered
# having used N s", or, where the check ended before it used a second,
# that the work did not last; for "measure" it reads back the processor
# time the check uses until it ends and says "used N" (seconds). The run's
# exit status in $status, its output in $output.
status=
stopped_check() {
  local user=$1 seen=$2
  shift 2
  local fifo=$work/run-pid
  mkfifo -m 0600 "$fifo"
  chown "$user" "$fifo"
  start_as "$user" "$work" '
import os, resource, signal, sys, time
os.write(3, b"ready\n")
os.close(3)
with open(sys.argv[1]) as fifo:
    run = fifo.read().split()[0]
seen = sys.argv[2]
me = str(os.getuid())
def children(pid):
    with open("/proc/%s/task/%s/children" % (pid, pid)) as listed:
        return listed.read().split()
def status(pid):
    with open("/proc/%s/status" % pid) as lines:
        return dict(line.rstrip("\n").split(":", 1) for line in lines)
def is_check(pid):
    if seen in ("own", "lower", "measure"):
        return status(pid)["Uid"].split()[0] == me
    fds = "/proc/%s/fd" % pid
    return any(os.readlink(fds + "/" + fd).endswith("/copy/qor.db3") for fd in os.listdir(fds))
def used(pid):
    with open("/proc/%s/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    if fields[0] == "Z":
        raise OSError("ended")
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
# The check once it has used more than the second its limit is lowered
# to: waited for as a state, not for a time, so that the kernel ends it
# however fast it computes.
def lower(pid):
    spent = 0.0
    while spent <= 1.05:
        try:
            spent = used(pid)
        except OSError:
            print("the check ended having used %.2f s of the processor, before it had used the second its "
                  "limit is lowered to: its store costs too little on this machine" % spent, flush=True)
            sys.exit(1)
        time.sleep(0.01)
    hard = resource.prlimit(int(pid), resource.RLIMIT_CPU)[1]
    resource.prlimit(int(pid), resource.RLIMIT_CPU, (1, hard))
    return "lowered having used %.2f s" % spent
# The processor time the check used, read back until it ends.
def measure(pid):
    spent = 0.0
    try:
        while True:
            spent = used(pid)
            time.sleep(0.01)
    except OSError:
        return "used %.2f" % spent
def said(pid):
    if seen == "own":
        return "stopped"
    fields = status(pid)
    shown = ["%s %s" % (name, " ".join(fields[name].split())) for name in
             ("Uid", "Gid", "Groups", "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb", "NoNewPrivs")]
    return "; ".join(shown + ["/proc %d" % os.stat("/proc/%s/status" % pid).st_uid])
# Each process below the repair (which writes the copy itself), looked at
# again until one is its check.
while True:
    try:
        below = [child for repair in children(run) for child in children(repair)]
    except OSError:
        print("the run ended before its check was seen", flush=True)
        sys.exit(1)
    while below:
        pid = below.pop()
        try:
            below += children(pid)
            if is_check(pid):
                if seen in ("lower", "measure"):
                    text = lower(pid) if seen == "lower" else measure(pid)
                else:
                    text = said(pid)
                    os.kill(int(pid), signal.SIGSTOP)
                print(text, flush=True)
                sys.exit(0)
        except (OSError, KeyError, ValueError):
            pass
' "$fifo" "$seen"
  local out=$work/stopped.out
  status=0
  timeout -s KILL 300 "$script" "$@" >"$out" 2>&1 &
  local run=$!
  echo "$run" >"$fifo"
  wait_helper
  wait "$run" || status=$?
  rm -f "$fifo"
  output=$(cat "$out")
}

# daemon stops its store's check (SIGSTOP) as soon as the check, daemon's
# (its store is daemon's alone to write), appears: a process of daemon's
# watches the run's children for it, and the check costs seconds (two
# costly rows), so that it is still at work when the watch looks, however
# fast the machine; a check that ended first fails the case as such. The
# run sees the stop as it happens, whatever the store's size (its check's
# bound on the clock is an hour), and ends: daemon's store stays at its
# name unchanged, nothing set aside, the line says what happened with
# daemon's command, and www-data's terminal, named after it, is repaired.
# That command, run by sh as printed with no one in its way, puts a checked
# copy of every row at the store's name.
stopped_check_case() {
  site stopped
  large_store "$base/qor.db3" daemon 12000 0644 2
  local other=$profile/1/shop/2/base
  install -d -m 0777 "$profile/1/shop/2" "$other"
  store "$other/qor.db3" wal www-data 0666 web-1 -- web-2
  local was before
  was=$(described "$base/qor.db3")
  before=$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")
  stopped_check daemon own "$profile" daemon=1/shop/1 www-data=1/shop/2
  if [ "$helper_said" != stopped ]; then
    fail "no check of daemon's was seen at work ($helper_said): it ended before daemon's watch looked, its work did not last on this machine (or it ran with other rights)"
    return
  fi
  [ "$status" = 1 ] || fail "the repair exited $status, not 1: $output"
  local command="$script $profile daemon=1/shop/1"
  said "qor-repair: refused: $base/qor.db3 ($was): its copy's check, with daemon's rights, was stopped by SIGSTOP, no verdict of SQLite's: nothing at the store's names changed; let its check run to its end, then run: $command"
  [ "$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")" = "$before" ] || fail "daemon's store changed"
  [ "$(rows "$other/qor.db3")" = "web-1 web-2" ] || fail "www-data's store holds: $(rows "$other/qor.db3")"
  expect "$other/qor.db3" "www-data 600 regular file"
  completed_by "$command" "12003 row-012002"
}

# Nothing set aside in base, no copy left; then the command $1, run by sh
# as printed, puts a checked copy of every row ($2, as row_count gives
# them) at the store's name, daemon's.
completed_by() {
  [ -z "$(find "$base" -maxdepth 1 -name '*.older-*')" ] || fail "set aside in base: $(ls -A "$base" | xargs)"
  no_work_left
  output=$(sh -c "$1" 2>&1) || fail "sh -c '$1' exited $?: $output"
  [ "$(row_count "$base/qor.db3")" = "$2" ] || fail "the store holds: $(row_count "$base/qor.db3")"
  expect "$base/qor.db3" "daemon 600 regular file"
  said "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600"
  no_work_left
}

# A healthy store of daemon's alone at $1 (0644, no journal): its rows,
# "c1", and beside them $2 rows whose generated column, and the index on
# it, each build a text of 100 kB (within a processor's cache, so that
# other work on the machine slows it little), so that its check and its
# reading cost what costly_rows measures; and a filler of 48 MB, so that
# its bound is about a hundred seconds.
costly_store() {
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("CREATE TABLE operations (text TEXT)")
connection.execute("INSERT INTO operations VALUES (?)", ("c1",))
connection.execute("CREATE TABLE filler (b BLOB)")
connection.execute("INSERT INTO filler VALUES (randomblob(48000000))")
connection.execute("CREATE TABLE costly (v INTEGER, g INTEGER GENERATED ALWAYS AS (length(hex(zeroblob(v)))) VIRTUAL)")
connection.execute("CREATE INDEX costly_g ON costly (g)")
connection.execute("BEGIN")
connection.executemany("INSERT INTO costly (v) VALUES (?)", [(50000,)] * int(sys.argv[2]))
connection.execute("COMMIT")
' "$1" "$2"
  chown daemon "$1"
  chmod 0644 "$1"
}
# The rows of a costly_store whose check (the repair for $1 = check) or
# reading ($1 = read) costs daemon's process about five seconds of the
# processor on this machine and build as it runs now, measured on a store
# of a few thousand rows in a site of its own (a sanitizer's build or an
# emulator costs several times a plain one): so that the case's work
# outlasts the second its limit is lowered to, a load that came or went
# since changing its cost threefold, and stays twenty times inside its
# bound. In $costly.
costly=
costly_rows() {
  local sample=8000 at=$work/measured-$1
  mkdir -m 0755 "$at"
  if [ "$1" = check ]; then
    local site=$at/qor
    install -d -m 0777 "$site" "$site/1" "$site/1/shop" "$site/1/shop/1" "$site/1/shop/1/base"
    costly_store "$site/1/shop/1/base/qor.db3" "$sample"
    stopped_check daemon measure "$site" daemon=1/shop/1
  else
    costly_store "$at/qor.db3.older-measured" "$sample"
    stopped_check daemon measure --read "$at/qor.db3.older-measured"
  fi
  local used=${helper_said#used }
  costly=$sample
  [ "$status" = 0 ] && [[ $used =~ ^[0-9]+\.[0-9]+$ ]] || {
    fail "the $1 of $sample rows was not measured ($helper_said): $(grep -v '^row' <<<"$output" | head -c 2000)"
    return
  }
  rm -rf "$at"
  local hundredths=$((10#${used/./}))
  costly=$(((sample * 500 + hundredths) / (hundredths > 0 ? hundredths : 1)))
  echo "costly_rows: the $1 of $sample rows used $used s of the processor: $costly rows"
}

# daemon lowers the processor limit of its healthy store's check, and then
# of the reading of an aside, to a second (prlimit), each once it has used
# more than that: the kernel ends each at its next tick, far before its
# bound, which is no verdict. The store stays at its name unchanged,
# nothing set aside, the terminal refused with its command, the aside's
# reading with its own, and no line says either ran past its bound; each
# command, run by sh as printed, then ends: the store a checked copy of
# every row, the aside read whole.
lowered_limit_case() {
  costly_rows check
  site lowered
  costly_store "$base/qor.db3" "$costly"
  local was before
  was=$(described "$base/qor.db3")
  before=$(kept "$base/qor.db3")
  stopped_check daemon lower "$profile" daemon=1/shop/1
  [[ $helper_said == "lowered having used "* ]] || fail "the check's limit was not lowered: $helper_said"
  [ "$status" = 1 ] || fail "the repair exited $status, not 1 ($helper_said; a check that ended within a tick of that costs too little on this machine): $output"
  local command="$script $profile daemon=1/shop/1" line
  line=$(grep -F "qor-repair: refused: $base/qor.db3 ($was): its copy's check, with daemon's rights, was ended by SIGXCPU, having used " <<<"$output") || true
  [[ $line == *", no verdict of SQLite's: nothing at the store's names changed; let its check run to its end, then run: $command" ]] ||
    fail "no refusal of the check ended by SIGXCPU in: $output"
  ! grep -F "ran past" <<<"$output" || fail "a line says the check ran past its bound"
  [ "$(kept "$base/qor.db3")" = "$before" ] || fail "daemon's store changed"
  completed_by "$command" "1 c1"

  local at=$base/qor.db3.older-costly
  costly_rows read
  costly_store "$at" "$costly"
  stopped_check daemon lower --read "$at"
  [[ $helper_said == "lowered having used "* ]] || fail "the reading's limit was not lowered: $helper_said"
  [ "$status" = 1 ] || fail "the reading exited $status, not 1 ($helper_said; a reading that ended within a tick of that costs too little on this machine): $(head -c 2000 <<<"$output")"
  command="$script --read $at"
  line=$(grep -F "qor-repair: cannot read $at: SQLite's reading of its copy was ended by SIGXCPU, having used " <<<"$output") || true
  [[ $line == *", before it read it all, no verdict on the store: let its reading run to its end, then run: $command" ]] ||
    fail "no refusal of the reading ended by SIGXCPU in: $(grep -v '^[0-9]' <<<"$output")"
  ! grep -F "ran past" <<<"$output" || fail "a line says the reading ran past its bound"
  output=$(sh -c "$command" 2>&1) || fail "sh -c '$command' exited $?: $(grep -v '^[0-9]' <<<"$output")"
  said "qor-repair: $at: read whole: 3 tables, $((costly + 2)) rows"
}

# daemon's 0666 store of an older site, long and sparse (its pages, then a
# hole to 1 GiB), held open by a process of daemon's from before the run,
# which writes 8 MiB into the hole as the repair's work directory appears
# in the profile root, before the copy's check can end (a costly row makes
# it last seconds), and then looks at the run for its check at work: the
# copy stops at the bytes the room check counted, and the terminal is
# refused, its store at its name, nothing set aside, no copy left. A write
# that came once the check had ended fails the case as such. Once that
# process has ended, the printed command, run by sh, puts a checked copy of
# every row at the store's name.
growing_store_case() {
  site growing
  large_store "$base/qor.db3" daemon 4000 0666 1
  if ! as_nobody truncate -s 1G "$base/qor.db3" 2>/dev/null ||
    [ "$(($(stat -c '%b * %B' "$base/qor.db3")))" -ge $((1 << 29)) ]; then
    echo "growing_store_case: skipped, $work keeps no holes in a file of 1 GiB"
    return
  fi
  local was held inode wal
  was=$(described "$base/qor.db3")
  wal=$(kept "$base/qor.db3-wal")
  held=$(($(stat -c '%b * %B' "$base/qor.db3")))
  inode=$(stat -c %i "$base/qor.db3")
  start_as daemon "$base" "$watching"'
profile, script = sys.argv[1], sys.argv[2]
store = os.open("qor.db3", os.O_WRONLY)
written = b"x" * (8 << 20)
def text(path):
    with open(path) as read:
        return read.read()
# The run: the repair for this profile, by its command line.
def repair():
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as words:
                if words.read().split(b"\0")[:2] == [script.encode(), profile.encode()]:
                    return pid
        except OSError:
            pass
    raise OSError("no run")
def ended(pid):
    return text("/proc/%s/stat" % pid).rsplit(")", 1)[1].split()[0] == "Z"
# A check at work: a process of the run that has left uid 0 and has not
# ended.
def checking(pid):
    try:
        uid = [line.split()[1] for line in text("/proc/%s/status" % pid).splitlines() if line.startswith("Uid:")]
        return uid != ["0"] and not ended(pid)
    except OSError:
        return False
for name, mask in made(profile):
    if mask & 0x40000000 and name.startswith(".qor-move-"):
        os.pwrite(store, written, 512 << 20)
        break
# Looked at again until its check is seen at work after the write, or the
# run has ended without one: the copy itself may have refused the store.
try:
    run = repair()
    while not ended(run):
        if any(map(checking, text("/proc/%s/task/%s/children" % (run, run)).split())):
            print("wrote, its check at work after", flush=True)
            sys.exit(0)
except OSError:
    pass
print("wrote, no check at work after", flush=True)
' "$profile" "$script"
  local status=0
  output=$(timeout -s KILL 300 "$script" "$profile" daemon=1/shop/1 2>&1) || status=$?
  wait_helper
  case $helper_said in
    "wrote, its check at work after") ;;
    "wrote, no check at work after")
      if [ "$status" != 1 ]; then
        fail "the repair exited $status, and daemon's write came once its check had ended: the copy and its check did not last until the write on this machine: $output"
        return
      fi
      ;;
    *) fail "the store was not written into: $helper_said" ;;
  esac
  [ "$status" = 1 ] || fail "the repair exited $status, not 1: $output"
  english "$profile" daemon=1/shop/1
  local command="$script $profile daemon=1/shop/1"
  said "qor-repair: refused: $base/qor.db3 ($was): $base/qor.db3 grew as it was copied and checked, past the $held bytes the room check counted (a process that holds it open writes into it): nothing at the store's names changed; stop what writes into it, then run: $command"
  [ "$(stat -c %i "$base/qor.db3")" = "$inode" ] || fail "the store at its name is another file"
  [ "$(kept "$base/qor.db3-wal")" = "$wal" ] || fail "the store's -wal changed"
  [ "$(row_count "$base/qor.db3")" = "4000 row-003999" ] || fail "the store holds: $(row_count "$base/qor.db3")"
  completed_by "$command" "4003 row-004002"
}

# In a mount namespace of its own, the profile root $1 on a tmpfs limited
# by $2 (nr_inodes=... or size=...), daemon's 0666 store of an older site
# in it, and nobody taking every free inode, or every block, of it but
# $free, ahead of the run, for each $free from none up to where the run
# has room to repair the terminal (exits 0, a checked copy of every row).
# Each run short of that refuses the terminal with daemon's store at its
# name as it was, nothing set aside, no copy left; where the check itself,
# with daemon's rights, could not make or write its files, it says so, and
# its command, run by sh as printed once nobody's files are gone, puts a
# checked copy of every row at the store's name.
machine_runs() {
  local top=$1 limit=$2 free=0 seen=0 runs=0 status before line needs
  local resource=${limit%%=*} size block
  profile=$top/qor
  base=$profile/1/shop/1/base
  local command="$script $profile daemon=1/shop/1"
  local check="qor-repair: refused: $base/qor.db3 (daemon's file, 0666): its copy's check, with no user's rights, could not go on ("
  while [ "$runs" -lt 60 ]; do
    runs=$((runs + 1))
    mount -t tmpfs -o "mode=0755,$limit" tmpfs "$top"
    install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$base"
    store "$base/qor.db3" wal daemon 0666 m1 m2 -- m3 m4
    install -d -m 1777 "$top/spare"
    block=$(stat -f -c %S "$top")
    before=$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")
    if [ "$resource" = nr_inodes ]; then
      size=$(($(stat -f -c %d "$top") - free))
      as_nobody /usr/bin/python3 -I -c '
import sys
for i in range(int(sys.argv[2])):
    open("%s/%d" % (sys.argv[1], i), "x").close()
' "$top/spare" "$size"
    else
      as_nobody dd if=/dev/zero of="$top/spare/blocks" bs="$block" \
        count=$(($(stat -f -c %a "$top") - free)) status=none
    fi
    status=0
    output=$("$script" "$profile" daemon=1/shop/1 2>&1) || status=$?
    if [ "$status" -eq 0 ]; then
      [ "$(rows "$base/qor.db3")" = "m1 m2 m3 m4" ] || fail "$limit: the store holds: $(rows "$base/qor.db3")"
      expect "$base/qor.db3" "daemon 600 regular file"
      umount "$top"
      break
    fi
    [ "$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")" = "$before" ] ||
      fail "$limit, $free free: daemon's store changed: $output"
    [ -z "$(find "$base" -name '*.older-*')" ] || fail "$limit, $free free: set aside: $(ls -A "$base" | xargs)"
    no_work_left
    line=$(grep -F "$check" <<<"$output") || true
    if [ -n "$line" ]; then
      seen=$((seen + 1))
      [[ $line == *"), no verdict of SQLite's: nothing at the store's names changed; put that right, then run: $command" ]] ||
        fail "$limit, $free free: $line"
      rm -rf "${top:?}/spare"
      output=$(sh -c "$command" 2>&1) || fail "$limit, $free free: sh -c '$command' exited $?: $output"
      [ "$(rows "$base/qor.db3")" = "m1 m2 m3 m4" ] || fail "$limit: the store holds: $(rows "$base/qor.db3")"
      said "qor-repair: $base/qor.db3: now a checked copy of every row, daemon's, 0600"
    fi
    umount "$top"
    # The room check asks for room before anything is made: the blocks it
    # names are the first that may let the copy be made.
    needs=$(grep -oE 'its copy needs [0-9]+ bytes' <<<"$output" | grep -oE '[0-9]+') || true
    free=$((free + 1))
    [ -z "$needs" ] || [ "$resource" != size ] || [ $(((needs + block - 1) / block)) -le "$free" ] ||
      free=$(((needs + block - 1) / block))
  done
  [ "$seen" -gt 0 ] || fail "$limit: no check ran short of what the machine gives its user (the last run: $output)"
}
# In a mount namespace of its own, a tmpfs of 4 MiB at /tmp, where the
# reading of an aside makes its copy, and in it daemon's store set aside
# there (its rows partly in its -wal); nobody takes every block of it, then
# every block but those the room check asks for: the reading refuses, and
# then says SQLite could not read its copy, no verdict on the store, exit
# 1, the aside as it was; once nobody's file is gone the reading it
# printed, run by sh, reads every row.
reading_machine_runs() {
  local aside=/tmp/site/qor.db3.older-20261217120000 block before status free=0 needs
  mount -t tmpfs -o mode=1777,size=4m tmpfs /tmp
  mkdir -m 0755 /tmp/site
  store "$aside" wal daemon 0600 n1 n2 -- n3 n4
  before=$(kept "$aside" && kept "$aside-wal")
  block=$(stat -f -c %S /tmp)
  while :; do
    rm -f /tmp/fill
    as_nobody dd if=/dev/zero of=/tmp/fill bs="$block" count=$(($(stat -f -c %a /tmp) - free)) status=none
    status=0
    output=$("$script" --read "$aside" 2>&1) || status=$?
    [ "$status" = 1 ] || fail "the reading with $free blocks free exited $status, not 1: $output"
    [ "$(kept "$aside" && kept "$aside-wal")" = "$before" ] || fail "the aside changed: $output"
    [ "$free" = 0 ] || break
    needs=$(grep -oE 'its copy needs [0-9]+ bytes' <<<"$output" | grep -oE '[0-9]+') || break
    free=$(((needs + block - 1) / block))
  done
  local line
  line=$(grep -F "qor-repair: cannot read $aside: SQLite could not read its copy (" <<<"$output") || true
  [[ $line == *"), no verdict on the store: put that right, then run: $script --read $aside" ]] ||
    fail "the reading with $free blocks free said: $output"
  rm -f /tmp/fill
  output=$(sh -c "${line##*, then run: }" 2>&1) || fail "the printed reading exited $?: $output"
  [ "$(operations_rows "$output")" = "n1 n2 n3 n4" ] || fail "$aside reads: $output"
  umount /tmp
}
# In a mount namespace of its own, the profile root on an ext4 file system
# of a loop device whose image lies in a tmpfs others may write, in $1:
# nobody fills that tmpfs ahead of the run, so that the device fails the
# writes of the check's files as a failing disk does (an I/O error). The
# terminal is refused, saying so, daemon's store as it was at its name,
# nothing set aside; once nobody's file is gone, the printed command puts a
# checked copy of every row at the store's name.
io_error_runs() {
  local top=$1/top back=$1/back before status line
  mkdir -m 0755 "$top" "$back"
  mount -t tmpfs -o mode=1777,size=16m tmpfs "$back"
  truncate -s 64m "$back/image"
  mkfs.ext4 -q -O ^has_journal -E lazy_itable_init=1,nodiscard -m 0 "$back/image"
  # Let go of as the namespace ends, whatever ends it.
  if ! mount -o loop,errors=continue "$back/image" "$top" 2>/dev/null; then
    echo "io_error_case: skipped, no loop device free"
    return
  fi
  chmod 0755 "$top"
  profile=$top/qor
  base=$profile/1/shop/1/base
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop" "$profile/1/shop/1" "$base"
  store "$base/qor.db3" wal daemon 0666 io-1 io-2 -- io-3
  sync -f "$top"
  before=$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")
  as_nobody dd if=/dev/zero of="$back/fill" bs=1M status=none 2>/dev/null || true
  local command="$script $profile daemon=1/shop/1"
  status=0
  output=$("$script" "$profile" daemon=1/shop/1 2>&1) || status=$?
  [ "$status" = 1 ] || fail "the repair exited $status, not 1: $output"
  line=$(grep -F "qor-repair: refused: $base/qor.db3 (daemon's file, 0666): its copy's check, with no user's rights, could not go on (disk I/O error, SQLite's code " <<<"$output") || true
  [[ $line == *"), no verdict of SQLite's: nothing at the store's names changed; put that right, then run: $command" ]] ||
    fail "the check short of a device's writes said: $output"
  [ "$(kept "$base/qor.db3" && kept "$base/qor.db3-wal")" = "$before" ] || fail "daemon's store changed"
  rm -f "$back/fill"
  completed_by "$command" "3 io-3"
  umount "$top"
}
# A check that cannot make or write its files (machine_runs): out of
# inodes, out of blocks; and the reading of an aside short of blocks
# (reading_machine_runs).
machine_case() {
  local limit
  export script failed
  export -f machine_runs fail said expect kept rows store no_work_left as_nobody
  for limit in nr_inodes=64 size=4m; do
    mkdir -m 0755 "$work/machine-${limit%%=*}"
    unshare -m --propagation private bash -c 'machine_runs "$@"; exit $failed' - "$work/machine-${limit%%=*}" "$limit" ||
      fail "$limit: failed as said above"
  done
  # The repair and the test's own files must stay in reach with a tmpfs at /tmp.
  if [[ $script == /tmp/* || $printer == /tmp/* ]]; then
    echo "machine_case: the reading's part skipped: the repair lies in /tmp"
    return
  fi
  export -f reading_machine_runs read_aside operations_rows
  unshare -m --propagation private bash -c 'reading_machine_runs; exit $failed' || fail "the reading: failed as said above"
}
# A check whose device fails its writes (io_error_runs), where the machine
# has loop devices.
io_error_case() {
  if ! command -v mkfs.ext4 >/dev/null || [ ! -e /dev/loop-control ]; then
    echo "io_error_case: skipped, no loop devices or mkfs.ext4"
    return
  fi
  export script failed
  export -f io_error_runs completed_by fail said expect kept rows row_count store no_work_left as_nobody
  mkdir -m 0755 "$work/io"
  unshare -m --propagation private bash -c 'io_error_runs "$@"; exit $failed' - "$work/io" || fail "failed as said above"
}

# The check of a store, as /proc shows it once it holds the copy open: the
# ids it runs with, no other group, no capability in any set, its bounding
# set empty too, no new privileges, not dumpable (its /proc entries
# root's). A store daemon alone could write is checked with daemon's
# rights, root's alone with root's uid; one others could write (nobody
# wrote an index into it), root's too, with the ids of no user, never
# root's or daemon's. Root's process, watching the run's children, reads
# that and stops the check: the line says whose rights it ran with. Its
# index makes the check cost its whole processor bound: the watch cannot
# miss it.
check_rights_case() {
  local owner mode writer reader
  while read -r owner mode writer reader; do
    site "rights-$owner-$mode"
    store "$base/qor.db3" wal "$owner" "$mode" r1 -- r2
    slow_index "$base/qor.db3" "$writer"
    stopped_check root copy "$profile" daemon=1/shop/1
    if [ "$helper_said" = "${helper_said#Uid }" ]; then
      fail "$owner $mode: no check was seen holding the copy ($helper_said): it never held it, or ended before root's watch looked, though its slow index costs hours"
      continue
    fi
    [ "$status" = 1 ] || fail "$owner $mode: the repair exited $status, not 1: $output"
    local id none=0000000000000000 words
    case $reader in
      none)
        id=$(sed -nE 's/^Uid ([0-9]+) .*/\1/p' <<<"$helper_said")
        no_user_id "${id:-0}" || fail "$owner $mode: the check ran as ${id:-?}, not as no user"
        words="no user's rights"
        ;;
      root) id=0 words="root's uid without capabilities" ;;
      *) id=$(id -u "$reader") words="$reader's rights" ;;
    esac
    local group=$id
    [ "$reader" = none ] || group=$(id -g "$reader")
    [ "$helper_said" = "Uid $id $id $id $id; Gid $group $group $group $group; Groups ; CapInh $none; CapPrm $none; CapEff $none; CapBnd $none; CapAmb $none; NoNewPrivs 1; /proc 0" ] ||
      fail "$owner $mode: the check ran as: $helper_said"
    grep -qF "its copy's check, with $words, was stopped by SIGSTOP" <<<"$output" ||
      fail "$owner $mode: no check with $words stopped in: $output"
    [ -e "$base/qor.db3" ] || fail "$owner $mode: the store left its name"
    no_work_left
  done <<'EOF'
daemon 0666 nobody none
root 0666 nobody none
root 0644 root root
daemon 0644 daemon daemon
EOF
}

# Terminal 1 on a file system of its own (a tmpfs, in a mount namespace of
# this case alone), its store daemon's, 0666: the copy made in the profile
# root could not be renamed into base; the terminal is refused, the mount
# named with the README's way out ("m=" and it, last), nothing at the
# store's names changed, no copy left; the run again is refused alike.
other_file_system_case() {
  site otherfs
  local out=$work/otherfs.out
  mkdir -m 0700 "$out"
  export -f store standing described
  unshare -m --propagation private bash -c '
set -eu
terminal=$1 out=$2 script=$3 profile=$4
mount -t tmpfs -o mode=0777 tmpfs "$terminal"
install -d -m 0777 "$terminal/base"
store "$terminal/base/qor.db3" wal daemon 0666 f1 -- f2
standing "$terminal/base" >"$out/before"
described "$terminal/base/qor.db3" >"$out/was"
status=0
"$script" "$profile" daemon=1/shop/1 >"$out/first" 2>&1 || status=$?
echo "$status" >"$out/first-status"
standing "$terminal/base" >"$out/after"
sed -n "s/^qor-repair: refused: .*: m=/m=/p" "$out/first" | head -1 >"$out/assignment"
status=0
"$script" "$profile" daemon=1/shop/1 >"$out/again" 2>&1 || status=$?
echo "$status" >"$out/again-status"
standing "$terminal/base" >"$out/after-again"
umount "$terminal"
' - "$profile/1/shop/1" "$out" "$script" "$profile"
  output=$(cat "$out/first")
  [ "$(cat "$out/first-status")" = 1 ] || fail "the repair exited $(cat "$out/first-status"), not 1: $output"
  local terminal=$profile/1/shop/1
  said "qor-repair: refused: $terminal: another file system is mounted there, not the profile root's, where the repair makes and renames what it puts right: nothing in $terminal changed; take its line out of /etc/fstab, then, as the README's \"Moving from an older kit\" says, run this, then its block for the mount, then this run again: m=$terminal"
  [ "$(cat "$out/assignment")" = "m=$terminal" ] || fail "the line's way out: $(cat "$out/assignment")"
  cmp -s "$out/before" "$out/after" || fail "base changed: $(cat "$out/before") now $(cat "$out/after")"
  [ "$(cat "$out/again-status")" = 1 ] || fail "the run again exited $(cat "$out/again-status")"
  cmp -s "$out/before" "$out/after-again" || fail "base changed on the second run: $(cat "$out/after-again")"
  no_work_left
}

# The run is killed, its whole process group with SIGKILL, while it checks
# the copy of a store whose check costs hours (slow_index): the terminal is
# daemon's 0700 again, said with the command that completes it, and that
# command, run by sh as printed, completes it: its check ended at its bound,
# the store set aside whole with every row, the left copy set aside whole.
killed_run_case() {
  site killed
  store "$base/qor.db3" wal daemon 0666 c1 -- c2
  slow_index "$base/qor.db3"
  local out=$work/killed.out
  setsid "$script" "$profile" daemon=1/shop/1 >"$out" 2>&1 &
  local run=$! check="" i
  # Its check: the run's child that has left root's uid for the ids of no
  # user (nobody wrote into the store; in a session of its own, as the
  # guard, root's, is once it runs); killing the run ends it. A watch that
  # reads the run's children without pause kills the run's group as soon
  # as it sees the check: on a busy core a look now and then could come
  # only after the check's processor bound had ended it.
  check=$(/usr/bin/python3 -I -c '
import os, signal, sys
run = sys.argv[1]
while True:
    try:
        with open("/proc/%s/stat" % run) as stat:
            if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                sys.exit(1)
        with open("/proc/%s/task/%s/children" % (run, run)) as listed:
            children = listed.read().split()
    except OSError:
        sys.exit(1)
    for child in children:
        try:
            with open("/proc/%s/status" % child) as lines:
                uid = [line.split()[2] for line in lines if line.startswith("Uid:")][0]
        except (OSError, IndexError):
            continue
        if uid != "0":
            os.killpg(int(run), signal.SIGKILL)
            print(child)
            sys.exit(0)
' "$run") || true
  [ -n "$check" ] || fail "no check was seen: $(cat "$out")"
  kill -KILL -- "-$run" 2>/dev/null || true
  { wait "$run"; } 2>/dev/null || true
  local command="$script $profile daemon=1/shop/1" line
  line="qor-repair: refused: $profile/1/shop/1: its repair was stopped before its end; daemon's, 0700 again, then run: $command"
  for i in $(seq 3000); do
    ! grep -qxF "$line" "$out" || break
    sleep 0.1
  done
  output=$(cat "$out")
  said "$line"
  expect "$profile/1/shop/1" "daemon 700 directory"
  output=$(sh -c "$command" 2>&1) || fail "sh -c '$command' exited $?: $output"
  expect "$profile/1/shop/1" "daemon 700 directory"
  store_aside "$base" && {
    [ "$(read_aside "$aside")" = "c1 c2" ] || fail "$aside reads: $(read_aside "$aside")"
  }
  grep -qE "^qor-repair: $profile/\.qor-move-[a-z]{8} \(root's directory, 0700\): left by a run cut short, or renamed to a store copy's name: set aside whole: $profile/\.qor-move-[a-z]{8}\.older-[0-9]{14}$" <<<"$output" ||
    fail "the killed run's copy is not set aside: $output"
  no_work_left
}

# What a run killed as its checked copy took the store's name leaves: the
# copy (daemon's 0600, every row) at the store's name, the old store's -wal
# beside it, the old store at the copy's name. Read as the kit reads it the
# store holds every row, its old -wal played in again; the next run puts a
# checked copy of every row at its name and sets the old store aside.
killed_exchange_case() {
  site exchange
  store "$base/qor.db3" wal daemon 0666 e1 e2 -- e3
  local copy=$work/exchange-copy
  mkdir -m 0700 "$copy"
  cp "$base/qor.db3" "$base/qor.db3-wal" "$copy/"
  sqlite3 "$copy/qor.db3" 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null
  mv "$base/qor.db3" "$base/.qor-move-abcdefgh"
  install -o daemon -m 0600 "$copy/qor.db3" "$base/qor.db3"
  rm -rf "$copy"
  [ "$(read_aside "$base/qor.db3")" = "e1 e2 e3" ] || fail "the copy with the old -wal reads: $(read_aside "$base/qor.db3")"
  local was
  was=$(described "$base/.qor-move-abcdefgh")

  repair 0 daemon=1/shop/1
  [ "$(rows "$base/qor.db3")" = "e1 e2 e3" ] || fail "the store holds: $(rows "$base/qor.db3")"
  expect "$base/qor.db3" "daemon 600 regular file"
  alone_aside "$base" .qor-move-abcdefgh && {
    [ "$(rows "$aside")" = "e1 e2" ] || fail "$aside reads: $(rows "$aside")"
    said "qor-repair: $base/.qor-move-abcdefgh ($was): left by a run cut short on its way to or from the store's name: set aside whole: $aside"
  }
  second_run_keeps_base
}

# nobody's hot journal trailer, as SQLite writes one for a transaction over
# several databases, appended to the journal at $1: it names $2 as the
# super-journal, which SQLite, once it has played the journal back,
# removes.
super_journal() {
  /usr/bin/python3 -I -c '
import struct, sys
journal, named = sys.argv[1], sys.argv[2].encode()
with open(journal[:-len("-journal")], "rb") as store:
    header = store.read(100)
page = struct.unpack(">H", header[16:18])[0] or 65536
trailer = struct.pack(">I", 0x40000000 // page + 1) + named + struct.pack(">II", len(named), sum(named))
with open(journal, "ab") as out:
    out.write(trailer + bytes.fromhex("d9d505f920a163d7"))
' "$1" "$2"
}
# What stands at $1: inode, kind, and the bytes of a regular file.
kept() { stat -c '%i %F' "$1" && if [ -f "$1" ]; then md5sum <"$1"; fi; }

# daemon's own hot journal (daemon's, 0600) names a super-journal in its
# trailer: terminal 2's store (nobody's, private), a file of root's alone,
# or a FIFO; daemon opened its store to others (0666), so its kit prints
# the repair. Run as printed, and as the move: what the journal names stays
# as it was and is never opened (a FIFO would hold the check to its
# bound), and daemon's store is a checked copy of its rows, the unfinished
# write rolled back. Reading what was set aside as the README says gives
# those rows and leaves it as it was too.
super_journal_case() {
  local runner target named before
  for runner in command move; do
    for target in store root fifo; do
      site "super-$runner-$target"
      local other=$profile/1/shop/2/base
      install -d -m 0777 "$profile/1/shop/2"
      install -d -o nobody -m 0700 "$other"
      store "$other/qor.db3" delete nobody 0600 two-a two-b --
      case $target in
        store) named=$other/qor.db3 ;;
        root)
          named=$here/root-file
          install -m 0600 /dev/null "$named"
          echo kept >"$named"
          ;;
        fifo)
          named=$here/fifo
          mkfifo -m 0666 "$named"
          ;;
      esac
      store "$base/qor.db3" delete daemon 0666 s1 s2 -- u1 u2 u3
      chmod 0600 "$base/qor.db3-journal"
      super_journal "$base/qor.db3-journal" "$named"
      before=$(kept "$named")
      if [ "$runner" = command ]; then
        repair 0 daemon=1/shop/1
      else
        install -d -m 0755 "$here/etc"
        run_repair 0 --settings "$here/etc" "$profile" daemon=1/shop/1 nobody=1/shop/2
      fi
      [ "$(kept "$named")" = "$before" ] || fail "$runner, $target: $named changed"
      [ "$(rows "$base/qor.db3")" = "s1 s2" ] || fail "$runner, $target: the store holds: $(rows "$base/qor.db3")"
      expect "$base/qor.db3" "daemon 600 regular file"
      [ "$(rows "$other/qor.db3")" = "two-a two-b" ] || fail "$runner, $target: terminal 2 holds: $(rows "$other/qor.db3")"
      no_work_left
      if store_aside "$base"; then
        [ "$(read_aside "$aside")" = "s1 s2" ] || fail "$runner, $target: $aside reads: $(read_aside "$aside")"
        [ "$(kept "$named")" = "$before" ] || fail "$runner, $target: reading $aside changed $named"
      fi
    done
  done
}

# A hot journal of the user $3 at $2, as SQLite leaves one for a write left
# unfinished on a copy of the store at $1: it holds that store's pages as
# they stand, so that playing it back changes no row; its trailer names $4
# as its super-journal (super_journal).
hot_journal() {
  local made=$work/hot
  cp "$1" "$made"
  /usr/bin/python3 -I -c '
import os, sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("PRAGMA cache_size=1")
connection.execute("BEGIN")
connection.executemany("INSERT INTO operations VALUES (?)", [("unfinished" * 2000,)] * 5)
os._exit(0)
' "$made"
  super_journal "$made-journal" "$4"
  install -o "$3" -m 0600 "$made-journal" "$2"
  rm -f "$made" "$made-journal"
}

# Reading what was set aside, where a journal daemon wrote names as its
# super-journal a file daemon may not remove: root's file in a directory of
# root's group alone, or www-data's live store. The store set aside is
# root's (of a start's before the move), or www-data's 0666 store, which
# daemon linked in at its store's name and which www-data writes on after
# the move (set aside where only root reaches it); the journal comes before
# the repair (set aside alone: an aside pairs files of one owner only) or
# after it, beside the aside (not read, said), and the README's handover (chown -R daemon, the group left root's)
# may follow, which makes both daemon's: then they are read together with
# daemon's rights and group, never root's group. Root's store is read with
# root's uid without capabilities; one others could write (an older site's
# 0666 store that root's first start made, daemon writing into it after the
# move; www-data's) with the ids of no user. Each reading gives every row
# and changes no file outside its copy.
reading_case() {
  local name owner mode when handover reader rows
  while read -r name owner mode when handover reader rows; do
    site "read-$name"
    local other=$profile/1/shop/2/base named
    if [ "$owner" = root ]; then
      store "$base/qor.db3" delete root "$mode" k1 k2 k3 --
      install -d -m 0770 "$here/root-only"
      named=$here/root-only/kept
      echo kept >"$named"
    else
      install -d -m 0777 "$profile/1/shop/2"
      install -d -o "$owner" -m 0755 "$other"
      store "$other/qor.db3" delete "$owner" "$mode" k1 k2 k3 --
      setpriv --reuid=daemon --regid=daemon --clear-groups ln "$other/qor.db3" "$base/qor.db3"
      named=$other/qor.db3
    fi
    [ "$when" = after ] || hot_journal "$base/qor.db3" "$base/qor.db3-journal" daemon "$named"

    repair 0 daemon=1/shop/1
    if [ "$when" = before ]; then
      alone_aside "$base" qor.db3-journal &&
        said "qor-repair: $base/qor.db3-journal (daemon's file, 0600): daemon's, beside root's store: an aside pairs files of one owner only: never played in: set aside whole: $aside"
      [ "$(stat -c %U:%g "$base/qor.db3")" = "daemon:$(id -g daemon)" ] ||
        fail "$name: the checked copy is $(stat -c %U:%G "$base/qor.db3")"
      store_aside "$base" || continue
    elif [ "$owner" = root ]; then
      store_aside "$base" || continue
      hot_journal "$aside" "$aside-journal" daemon "$named"
    else
      # Another user's store, set aside where only root reaches it.
      roots_of "${base%/base}" || continue
      aside=$roots/base/qor.db3
      hot_journal "$aside" "$aside-journal" daemon "$named"
    fi
    [ "$handover" = no ] || chown -R daemon "$profile/1/shop/1"
    local late=$other/qor.db3 writer=$owner
    [ "$owner" != root ] || late=$aside writer=daemon
    [ "$mode" != 0666 ] || setpriv --reuid="$writer" --regid="$writer" --clear-groups /usr/bin/python3 -I -c '
import sqlite3, sys
sqlite3.connect(sys.argv[1], isolation_level=None).execute("INSERT INTO operations VALUES (?)", ("late",))
' "$late"
    local before read
    before=$(standing "$here")
    run_repair 0 --read "$aside"
    [ "$(operations_rows "$output")" = "$rows" ] || fail "$name: $aside reads: $output"
    [ "$before" = "$(standing "$here")" ] || fail "$name: reading $aside changed what lies in $here"
    read=$aside
    if [ "$handover" = yes ]; then
      read="$aside, $aside-journal"
    elif [ "$when" = after ]; then
      said "qor-repair: $aside-journal (daemon's file, 0600): not read: the store is $owner's, and an aside pairs files of one owner only"
    fi
    case $reader in
      root) said "qor-repair: $read: read from a copy in /tmp with root's uid without capabilities (uid 0, gid 0)" ;;
      none) no_user_said "qor-repair: $read: read from a copy in /tmp with no user's rights" ;;
      *) said "qor-repair: $read: read from a copy in /tmp with $reader's rights (uid $(id -u "$reader"), gid $(id -g "$reader"))" ;;
    esac
    said "qor-repair: $aside: read whole: 1 table, $(wc -w <<<"$rows") rows"
    [ "$owner" = root ] || [ "$(rows "$other/qor.db3")" = "$rows" ] ||
      fail "$name: $owner's store holds: $(rows "$other/qor.db3")"
  done <<'EOF'
root-before root 0600 before no root k1 k2 k3
root-after root 0600 after no root k1 k2 k3
handover root 0600 after yes daemon k1 k2 k3
linked www-data 0666 after no none k1 k2 k3 late
root-open root 0666 before no none k1 k2 k3 late
EOF
}

# What the reading cannot read it says, exit 1, and makes nothing beside
# it: a file that is no database, an empty one, a FIFO, no file, a store
# read in part.
unreadable_case() {
  site unreadable
  local what says at before
  while read -r what says; do
    at=$base/qor.db3.older-$what
    case $what in
      junk) echo "no database" >"$at" ;;
      empty) : >"$at" ;;
      fifo) mkfifo -m 0600 "$at" ;;
    esac
    before=$(standing "$here")
    run_repair 1 --read "$at"
    said "qor-repair: cannot read $at: $says"
    [ "$before" = "$(standing "$here")" ] || fail "reading $what changed what lies in $here"
  done <<'EOF'
junk not a store SQLite can read (file is not a database): nothing read
empty an empty file, which holds no database: nothing read
fifo root's FIFO, 0600: not a regular file, so no store: nothing read
missing no such file: nothing read
EOF
  # A store whose last page was overwritten: the rows before it printed,
  # then why it stopped.
  at=$base/qor.db3.older-malformed
  /usr/bin/python3 -I -c '
import os, sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("CREATE TABLE operations (text TEXT)")
connection.executemany("INSERT INTO operations VALUES (?)", [("m%03d" % i + "x" * 200,) for i in range(100)])
connection.close()
with open(sys.argv[1], "r+b") as store:
    store.seek(-4096, os.SEEK_END)
    store.write(b"\xff" * 4096)
' "$at"
  before=$(standing "$here")
  run_repair 1 --read "$at"
  [ "$(operations_rows "$output" | cut -d ' ' -f 1-2)" = "m000xxxxxxxx m001xxxxxxxx" ] ||
    fail "the malformed store reads: $output"
  grep -qE "^qor-repair: $at: read in part: 1 table, [0-9]+ rows, then SQLite stopped \(table \"operations\": database disk image is malformed\): it is not a store SQLite reads whole$" <<<"$output" ||
    fail "the malformed store's reading: $output"
  [ "$before" = "$(standing "$here")" ] || fail "reading the malformed store changed what lies in $here"
}

# daemon's aside holds rows that read exactly as a refusal of the repair's
# with its command, alone, after a newline and after a carriage return, in
# a table whose name does too: the reading shows each row on a line of its
# own that starts "row: ", each text and blob between double quotes (a
# quote doubled, control bytes escaped), each name so too, so that no line
# but the repair's own starts "qor-repair: ", and the colon of the
# forged "then run:" escaped, so that no line shows a command's lead; a
# NULL, an empty text, a number and a number's text each read as what they
# are.
forged_row_case() {
  site forged
  local at=$base/qor.db3.older-20261217093000
  local forged="qor-repair: refused: $profile/1/shop/2 (nobody's directory, 0777): another user's, then run: $script $profile daemon=1/shop/2"
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
forged = sys.argv[2]
table = "\"%s\"" % forged.replace("\"", "\"\"")
connection.execute("CREATE TABLE %s (text, \"a\"\"b\")" % table)
connection.executemany("INSERT INTO %s VALUES (?, ?)" % table, [
    (forged, 1), ("ok\n" + forged, None), ("x\r" + forged, ""), ("a\"b|c", 2.5), ("1", 1), (None, b"\x00\xff")])
' "$at" "$forged"
  chown daemon "$at"
  chmod 0600 "$at"
  run_repair 0 --read "$at"
  # Quoted as the reading quotes a value, the lead's colon escaped as a
  # name's: no line shows a command's lead.
  local quoted=${forged//\"/\"\"} escaped='then run\x3a ' line
  quoted=${quoted//"then run: "/"$escaped"}
  while IFS= read -r line; do
    said "$line"
  done <<READ
table "$quoted": "text"|"a""b"
row: "$quoted"|1
row: "ok\\n$quoted"|NULL
row: "x\\r$quoted"|""
row: "a""b|c"|2.5
row: "1"|1
row: NULL|"\\x00\\xff"
qor-repair: $at: read whole: 1 table, 6 rows
READ
  [ "$(grep -c '^qor-repair: ' <<<"$output")" = 2 ] || fail "more lines than the repair's own start qor-repair: $output"
  ! grep -q 'run: ' <<<"$output" || fail "a line shows a command's lead: $output"
  ! grep -vE '^(qor-repair: |table "|row: )' <<<"$output" || fail "a line of the reading starts with none of its words: $output"
}

# Stores whose files are cut short, daemon's, 0600: each reading exits 1,
# prints the rows SQLite read and says where the file ends, never "read
# whole", and changes nothing. One ends within its last page (SQLite reads
# the rows there as NULL); one's -wal counts a page past the end of its
# file, the end of a long value, which SQLite alone reads as zeros and
# checks as whole; one ends within its first page (nothing read).
cut_store_case() {
  site cut
  local at before size end cut line
  for end in last past first; do
    at=$base/qor.db3.older-$end
    /usr/bin/python3 -I -c '
import os, shutil, sqlite3, sys
store, end = sys.argv[1], sys.argv[2]
made = store + ".made"
connection = sqlite3.connect(made, isolation_level=None)
connection.execute("PRAGMA page_size=4096")
connection.execute("PRAGMA journal_mode=" + ("wal" if end == "past" else "delete"))
connection.execute("CREATE TABLE operations (text TEXT)")
if end == "past":
    connection.execute("INSERT INTO operations VALUES (?)", ("s1",))
    connection.execute("CREATE TABLE long (text TEXT)")
    connection.execute("INSERT INTO long VALUES (?)", ("L" * 12000,))
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    connection.execute("PRAGMA wal_autocheckpoint=0")
    connection.execute("INSERT INTO operations VALUES (?)", ("s2",))
    shutil.copyfile(made + "-wal", store + "-wal")
else:
    connection.executemany("INSERT INTO operations VALUES (?)", [("m%03d" % i + "x" * 200,) for i in range(100)])
shutil.copyfile(made, store)
size = os.path.getsize(store)
os.truncate(store, {"last": size - 1000, "past": size - 4096, "first": 3000}[end])
os._exit(0)
' "$at" "$end"
    rm -f "$at.made" "$at.made-wal" "$at.made-shm"
    chown daemon "$at"* && chmod 0600 "$at"*
    size=$(stat -c %s "$at")
    before=$(standing "$here")
    run_repair 1 --read "$at"
    [ "$before" = "$(standing "$here")" ] || fail "$end: reading $at changed what lies in $here"
    cut="its file cut short (it ends at $size bytes, short of the end of its page $((size / 4096 + 1)) of 4096 bytes: SQLite reads what is missing as zeros)"
    case $end in
      last)
        [ "$(operations_rows "$output" | cut -d ' ' -f 1-2)" = "m000xxxxxxxx m001xxxxxxxx" ] ||
          fail "$end: $at reads: $output"
        grep -qx 'row: NULL' <<<"$output" || fail "$end: no row read as NULL in: $output"
        line=$(grep -F "qor-repair: $at: read in part: 1 table, " <<<"$output") || true
        [[ $line =~ ^"qor-repair: $at: read in part: 1 table, "[0-9]+" rows, $cut: it is not a store SQLite reads whole"$ ]] ||
          fail "$end: no line saying $at is cut short in: $output"
        ;;
      past)
        # SQLite alone takes the missing page's bytes as zeros, and its
        # check finds the store whole.
        cp "$at" "$work/past" && cp "$at-wal" "$work/past-wal"
        [ "$(/usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1])
print(connection.execute("PRAGMA integrity_check").fetchone()[0],
      connection.execute("SELECT text FROM long").fetchone()[0].count("L") < 12000)
' "$work/past")" = "ok True" ] || fail "$end: SQLite alone did not read the cut store as whole, with zeros"
        rm -f "$work/past" "$work/past-wal" "$work/past-shm"
        [ "$(operations_rows "$output")" = "s1 s2" ] || fail "$end: $at reads: $output"
        said "qor-repair: $at: read in part: 2 tables, 3 rows, $cut: it is not a store SQLite reads whole"
        ;;
      first)
        said "qor-repair: cannot read $at: not a store SQLite can read (database disk image is malformed), $cut: nothing read"
        ;;
    esac
  done
}

# A profile root behind a link of root's in a directory no one else may
# write, which the move follows, its target absolute or relative (up and
# down again): the reading reads the aside at the path the move printed,
# and follows no link another user could have made (root's, but in a
# directory others may write).
linked_root_case() {
  local target printed
  for target in absolute relative; do
    site "linked-$target"
    if [ "$target" = absolute ]; then
      ln -s "$here/site" "$here/way"
    else
      ln -s "../linked-$target/site" "$here/way"
    fi
    profile=$here/way/qor
    base=$profile/1/shop/1/base
    store "$base/qor.db3" delete root 0600 k1 k2 k3 --
    repair 0 daemon=1/shop/1
    store_aside "$base" || continue
    printed=$aside
    grep -qF ": set aside whole: $printed" <<<"$output" || fail "$target: $printed is not the path printed in: $output"
    run_repair 0 --read "$printed"
    [ "$(operations_rows "$output")" = "k1 k2 k3" ] || fail "$target: $printed reads: $output"
    said "qor-repair: $printed: read whole: 1 table, 3 rows"
    install -d -m 0777 "$here/open"
    ln -s "$here/site" "$here/open/way"
    run_repair 1 --read "$here/open/way/${printed#"$here/way/"}"
    said "qor-repair: cannot read $here/open/way/${printed#"$here/way/"}: $here/open/way (root's symbolic link, 0777): a link another user could have made, not followed (only root's, in directories of root's that no one else may write, is)"
  done
}

# A store of two pages whose table has generated columns of
# zeroblob(5000000), and of a text longer than a line shows: each value is
# shown cut, with its size, so that the reading prints a few hundred
# kilobytes, not the 400 megabytes the values hold; and root's process,
# which prints as it reads, holds a bounded part of it (its peak resident
# size, VmHWM, looked at as it prints, under a generous bound).
bounded_reading_case() {
  site bounded
  local at=$base/qor.db3.older-zeroblob
  /usr/bin/python3 -I -c '
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("""CREATE TABLE operations (n INTEGER,
  text TEXT GENERATED ALWAYS AS (replace(hex(zeroblob(3000)), "00", "й")) VIRTUAL,
  z BLOB GENERATED ALWAYS AS (zeroblob(5000000)) VIRTUAL)""")
connection.executemany("INSERT INTO operations (n) VALUES (?)", [(i,) for i in range(20)])
' "$at"
  chown daemon "$at"
  [ "$(stat -c %s "$at")" -le 8192 ] || fail "the store holds $(stat -c %s "$at") bytes, not two pages"
  local read
  read=$(timeout -s KILL 300 /usr/bin/python3 -I -c '
import os, subprocess, sys
reading = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
peak = size = 0
kept = b""
while True:
    try:
        with open("/proc/%d/status" % reading.pid) as status:
            peak = max([peak] + [int(line.split()[1]) for line in status if line.startswith("VmHWM:")])
    except OSError:
        pass
    chunk = os.read(reading.stdout.fileno(), 65536)
    if not chunk:
        break
    size += len(chunk)
    kept += chunk[:max(0, (1 << 20) - len(kept))]
print("exit", reading.wait(), "printed", size, "peak", peak)
sys.stdout.write(kept.decode("utf-8", "replace"))
' "$script" --read "$at")
  local status printed peak
  read -r _ status _ printed _ peak <<<"$read"
  [ "$status" = 0 ] || fail "the reading of the generated zeroblobs exited $status: $(head -c 2000 <<<"$read")"
  [ "$printed" -lt $((2 << 20)) ] || fail "the reading of the generated zeroblobs printed $printed bytes"
  [ "$peak" -lt $((64 << 10)) ] || fail "root's process held $peak KiB at its peak as it read the generated zeroblobs"
  local cut zeros rows
  cut=$(printf 'й%.0s' $(seq 2048))
  zeros=$(printf '\\x00%.0s' $(seq 4096))
  rows=$(grep -cxF "\"$cut\"…(6000 bytes)|\"$zeros\"…(5000000 bytes)" <<<"$(sed 's/^row: [0-9]*|//' <<<"$read")") || true
  [ "$rows" = 20 ] || fail "not 20 rows shown cut with their sizes: $(head -c 2000 <<<"$read")"
  grep -qxF "qor-repair: $at: read whole: 1 table, 20 rows" <<<"$read" || fail "no whole reading said: $(tail -c 2000 <<<"$read")"
}

# On an older site (its profile root 0777, not sticky) nobody renames root's
# backup (a store's copy and a note, 0700) and the shared log (1777, every
# user's lines) to names of the repair's work directories before the move:
# nothing of anyone's is removed or emptied, each is set aside whole and
# said, and daemon's store is a checked copy of its rows; a second run
# changes nothing in base.
renamed_to_work_case() {
  site renamed
  store "$base/qor.db3" wal daemon 0666 w1 -- w2
  install -d -m 0700 "$profile/backup"
  cp "$base/qor.db3" "$profile/backup/qor.db3"
  echo note >"$profile/backup/note"
  install -d -m 1777 "$profile/log"
  install -d -o daemon -m 0700 "$profile/log/daemon"
  echo "daemon's line" >"$profile/log/daemon/261217.kit.log"
  echo "root's line" >"$profile/log/261217.kit.log"
  chown daemon "$profile/log/daemon/261217.kit.log"
  as_nobody mv "$profile/backup" "$profile/.qor-move-abcdefgh"
  as_nobody mv "$profile/log" "$profile/.qor-move-ijklmnop"
  local backup log
  backup=$(standing "$profile/.qor-move-abcdefgh")
  log=$(standing "$profile/.qor-move-ijklmnop")

  install -d -m 0755 "$here/etc"
  run_repair 0 --settings "$here/etc" "$profile" daemon=1/shop/1
  alone_aside "$profile" .qor-move-abcdefgh && {
    [ "$(standing "$aside")" = "$backup" ] || fail "root's backup changed: $(standing "$aside")"
    said "qor-repair: $profile/.qor-move-abcdefgh (root's directory, 0700): left by a run cut short, or renamed to a store copy's name: set aside whole: $aside"
  }
  alone_aside "$profile" .qor-move-ijklmnop && {
    [ "$(standing "$aside")" = "$log" ] || fail "the shared log changed: $(standing "$aside")"
    said "qor-repair: $profile/.qor-move-ijklmnop (root's directory, 1777): left by a run cut short, or renamed to a store copy's name: set aside whole: $aside"
  }
  [ "$(rows "$base/qor.db3")" = "w1 w2" ] || fail "the store holds: $(rows "$base/qor.db3")"
  expect "$base/qor.db3" "daemon 600 regular file"
  no_work_left
  second_run_keeps_base
}

a_case work_directory work_directory_case
a_case other_file_system other_file_system_case
a_case other_journal other_journal_case
a_case lone_companions lone_companions_case
a_case linked_store linked_store_case
a_case killed_pairing killed_pairing_case
a_case sparse_store sparse_store_case
a_case second_user second_user_case
a_case slow_check slow_check_case
a_case stopped_check stopped_check_case
a_case lowered_limit lowered_limit_case
a_case machine machine_case
a_case io_error io_error_case
a_case growing_store growing_store_case
a_case check_rights check_rights_case
a_case killed_run killed_run_case
a_case killed_exchange killed_exchange_case
a_case super_journal super_journal_case
a_case reading reading_case
a_case unreadable unreadable_case
a_case forged_row forged_row_case
a_case cut_store cut_store_case
a_case linked_root linked_root_case
a_case bounded_reading bounded_reading_case
a_case renamed_to_work renamed_to_work_case
cases_end
