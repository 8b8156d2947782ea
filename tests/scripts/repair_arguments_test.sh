#!/usr/bin/env bash
# The repair's arguments, as the kit prints them and as root may type them.
# The kit names its user by name, or by "uid:" and its user id where the
# name is not one it writes (a name holding "$", which Debian allows) or
# the user has no entry at all: the command it prints for a terminal, run
# by sh as printed, repairs exactly that terminal for that user, and makes
# the user's log directory under the name the kit logs to, as does a run
# that names the user by its name. A user whose name is digits is told
# from the user whose id they are. What the kit would not print (a leading
# zero, (uid_t)-1, bare digits no user has for a name) is no user. An
# argument standing for a NUL byte (\x00), which no user name or path
# holds, is refused by its line with exit 2, and nothing is changed; so is
# --hand-over anywhere but once before the profile root.
# The user daemon stands for a register user; the users whose names hold
# "$" or are digits are made for the test and removed after it (their
# cases are skipped where useradd refuses). A profile root below a
# directory that is not root's, or that its group or others may write, at
# any depth, is refused with exit 1 and nothing changed, unless that
# directory is root's and sticky and what lies in it on the way root's:
# another user could rename the way aside; so is a settings directory the
# kit's walk does not take, named in the repair's own words, as every line
# of the repair is English. A Location or Terminal holding what a shell
# reads or what shows unlike its bytes gets, through the kit's command and
# the repair's lines alike, words that pasted into dash or bash name that
# very terminal or file and run nothing else. Two copies may run at once.
#   repair_arguments_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL REPAIR_COMMAND_TOOL [CASE]
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
kit_command=$4
ask_case "${@:5}"
made_users=()
on_exit() {
  local name
  for name in "${made_users[@]}"; do userdel "$name" >/dev/null 2>&1 || true; done
}
repair() { run_repair "$@"; }
# Owner, mode, kind and inode of what lies below each directory given, and
# the directory itself.
listing() { find "$@" -printf '%p %u %m %y %i\n' | sort; }
# $1 as a word of a POSIX command: in single quotes.
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
# Owner's user id, mode and kind of $1, as they must stand ($2).
expect_id() {
  local got
  got=$(stat -c "%u %a %F" -- "$1" 2>&1) || true
  [ "$got" = "$2" ] || fail "$1: $got, not $2"
}
# The program $3 run with the arguments after it as the user id $1 and group
# $2 alone (setpriv would read digits as a user's name first).
as_id() {
  python3 -I -c 'import os, sys
os.setgroups([])
os.setresgid(int(sys.argv[2]), int(sys.argv[2]), int(sys.argv[2]))
os.setresuid(int(sys.argv[1]), int(sys.argv[1]), int(sys.argv[1]))
os.execv(sys.argv[3], sys.argv[3:])' "$@"
}
# The lines on standard input, each read back as the repair reads its
# arguments ("\\", "\n", "\r", "\t", "\xNN"), that stand neither for $1 nor
# for a path below it.
outside() {
  python3 -I -c '
import re, sys
names = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"\\": b"\\"}
top = sys.argv[1].encode()
for line in sys.stdin.buffer.read().split(b"\n")[:-1]:
    path = re.sub(rb"\\(x[0-9a-fA-F]{2}|.)",
                  lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1)[:1] == b"x" else names[m.group(1)], line)
    if path != top and not path.startswith(top + b"/"):
        print(line.decode(errors="replace"))' "$1"
}
# The group that stands for none, which a user with no entry gets.
no_group=$(cat /proc/sys/kernel/overflowgid)

# A user made for this run, named $1, in $made_user (its user id in
# $made_uid); false where useradd refuses.
made_user=
made_uid=
make_user() {
  useradd -M -N -r -s /usr/sbin/nologin "$1" >/dev/null 2>&1 || return 1
  made_users+=("$1")
  made_user=$1
  made_uid=$(id -u "$1")
}
# A user whose name the kit does not write (it holds "$"), under a name of
# this run's own.
make_dollar_user() {
  local letters
  letters=$(head -c 2048 /dev/urandom | tr -dc a-z)
  make_user "qor${letters:0:10}\$"
}

# The command the kit prints, run as the user id $1 (with its group, or
# the one for none where it has no entry), for its terminal $2 (an older
# one, or none yet), run by sh as printed (with the repair tested in place
# of the one the kit names, where they differ): it must name the profile
# root and the terminal below it, the user as $3, end with 0, and leave the
# terminal and the user's log directory (the name the kit logs to: $3)
# that user id's, 0700.
run_printed() {
  local uid=$1 terminal=$2 named=$3 profile=${2%/*/*/*}
  local printed word command gid status=0
  gid=$(getent passwd "$uid" | cut -d: -f4) || gid=$no_group
  printed=$(as_id "$uid" "$gid" "$kit_command" "$terminal")
  word=${printed%%$'\n'*}
  command=${printed#*$'\n'}
  [ "$command" = "$word $profile $named=${terminal#"$profile"/}" ] || fail "the kit printed for $uid: $command"
  [ "$word" = "$script" ] || command="$(quoted "$script") ${command#"$word "}"
  output=$(cd "$work" && sh -c "$command" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "sh: $command exited $status:
$output"
  expect_id "$terminal" "$uid 700 directory"
  expect_id "$profile/log/$named" "$uid 700 directory"
}

# An older terminal $1 of the user id $2, open to all, its store 0666
# holding two rows.
older_terminal() {
  install -d -o "$2" -m 0777 "$1" "$1/base"
  sqlite3 "$1/base/qor.db3" "CREATE TABLE operations (text TEXT); INSERT INTO operations VALUES ('row-one'), ('row-two');"
  chown "$2" "$1/base/qor.db3"
  chmod 0666 "$1/base/qor.db3"
}
# The older terminal $1's store, repaired: a checked copy of every row,
# the user id's and group's $2, 0600.
expect_rows() {
  local got rows
  got=$(stat -c "%u:%g %a" "$1/base/qor.db3")
  [ "$got" = "$2 600" ] || fail "$1/base/qor.db3: $got, not $2 600"
  rows=$(sqlite3 -readonly "$1/base/qor.db3" 'SELECT text FROM operations ORDER BY rowid' 2>&1 | xargs)
  [ "$rows" = "row-one row-two" ] || fail "the store holds: $rows"
}

# daemon's kit prints its name, and that of a user named with a "$" its
# user id. The latter's older terminal (1/shop/3) is repaired: its store a
# checked copy of every row, the user's, 0600. daemon's, which the kit
# names by name, is made. Named by root by its name, the user's log
# directory is still the one its kit logs to.
printed_user_case() {
  local here=$work/printed
  local profile=$here/qor
  install -d -m 0755 "$here"
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop"
  run_printed "$(id -u daemon)" "$profile/1/shop/4" daemon
  if ! make_dollar_user; then
    echo "SKIPPED: the printed command for a user named with a \"\$\": useradd refused"
    return
  fi
  local terminal=$profile/1/shop/3
  older_terminal "$terminal" "$made_uid"
  run_printed "$made_uid" "$terminal" "uid:$made_uid"
  expect "$terminal/base" "$made_user 700 directory"
  expect_rows "$terminal" "$made_uid:$(id -g "$made_user")"
  expect "$profile/1/shop/4" "daemon 700 directory"
  expect "$profile/1/shop" "root 755 directory"
  repair 0 "$profile" "$made_user"
  expect "$profile/log/uid:$made_uid" "$made_user 700 directory"
  [ ! -e "$profile/log/$made_user" ] || fail "a log directory the kit never logs to was made: $profile/log/$made_user"
}

# A register program run as a user id the password database has no entry
# for: the command its kit prints names it "uid:<id>", and repairs its
# older terminal, the check of its store run with that user id and the
# group for none; its store and log directory are that user id's.
no_entry_case() {
  local here=$work/no-entry uid
  for uid in $(shuf -i 3000000000-3999999999 -n 20); do getent passwd "$uid" >/dev/null || break; done
  local profile=$here/qor terminal=$here/qor/1/shop/5
  install -d -m 0755 "$here"
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop"
  older_terminal "$terminal" "$uid"
  run_printed "$uid" "$terminal" "uid:$uid"
  expect_id "$terminal/base" "$uid 700 directory"
  expect_rows "$terminal" "$uid:$no_group"
  said "qor-repair: $terminal (uid:$uid's directory, 0777): now uid:$uid's, 0700"
}

# A user whose name is the digits of another's user id (that one named with
# a "$"): the kit prints one by its name, the other by "uid:" and the id,
# and each printed command repairs that user's terminal and log directory
# alone.
digits_case() {
  if ! make_dollar_user; then
    echo "SKIPPED: a user named with digits beside one named with a \"\$\": useradd refused"
    return
  fi
  local dollar=$made_user uid=$made_uid
  if ! make_user "$uid"; then
    echo "SKIPPED: a user named with digits: useradd refused $uid"
    return
  fi
  local digits=$made_user digits_uid=$made_uid
  local here=$work/digits
  local profile=$here/qor
  install -d -m 0755 "$here"
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop"
  run_printed "$uid" "$profile/1/shop/6" "uid:$uid"
  run_printed "$digits_uid" "$profile/1/shop/7" "$digits"
  expect "$profile/1/shop/6" "$dollar 700 directory"
  expect "$profile/1/shop/7" "$digits 700 directory"
  expect "$profile/log/uid:$uid" "$dollar 700 directory"
  expect "$profile/log/$digits" "$digits 700 directory"
}

# A user id with a leading zero, (uid_t)-1 or past it, or bare digits no
# user has for a name (daemon's user id among them), is no user: exit 2,
# nothing changed.
numbers_case() {
  local here=$work/numbers
  install -d -m 0755 "$here"
  install -d -m 0777 "$here/qor"
  local before target
  before=$(listing "$here")
  for target in "uid:0$(id -u daemon)=1/shop/1" uid:4294967295 uid:99999999999=1/shop/1 "$(id -u daemon)=1/shop/1" \
    3999999999 uid: uid:1x; do
    repair 2 "$here/qor" "$target"
    said "qor-repair: $target: no user ${target%%=*}"
  done
  [ "$before" = "$(listing "$here")" ] || fail "a run for no user changed the site"
}

# A partner, location or terminal at a name the repair itself works at
# (the shared log, a store copy's work directory) or sets aside to: exit 2,
# its line, nothing changed; a run would set its own target aside as left
# by a run cut short, or name it as left.
own_names_case() {
  local here=$work/own-names
  install -d -m 0755 "$here"
  install -d -m 0777 "$here/qor"
  local before target own
  before=$(listing "$here")
  for target in log/shop/1 log.older-20261217104327/shop/1 .qor-move-p/shop/1 1/.qor-move-p/1 \
    1/shop/.qor-move-p 1.older-20261217104327/shop/1 1/shop.older-20261217104327-abcdef/1 \
    1/shop/1.older-20261217104327; do
    repair 2 "$here/qor" "www-data=$target"
    case $target in
      log*) said "qor-repair: www-data=$target: give USER=PARTNER/LOCATION/TERMINAL or USER" ;;
      *)
        own=$(tr / '\n' <<<"$target" | grep -E '^\.qor-move-|\.older-' | head -1)
        said "qor-repair: www-data=$target: $own is a name the repair sets entries aside to or works at (.qor-move-..., ....older-...), never a partner's, location's or terminal's"
        ;;
    esac
  done
  [ "$before" = "$(listing "$here")" ] || fail "a run naming the repair's own names changed the site"
}

# An older site at $work/nul, made afresh: its profile root and a terminal
# open to all, env_vars.xml with a password others may read; its listing in
# $before.
before=
nul_site() {
  local here=$work/nul
  rm -rf "$here"
  install -d -m 0755 "$here" "$here/etc"
  install -d -m 0777 "$here/qor" "$here/qor/1" "$here/qor/1/shop"
  install -d -o daemon -m 0777 "$here/qor/1/shop/1"
  printf '<EnvVars Terminal="1" KeyPassword="mark"/>\n' >"$here/etc/env_vars.xml"
  chmod 0644 "$here/etc/env_vars.xml"
  before=$(listing "$here")
}
# Runs on an older site, each with one argument holding \x00 where a name
# stands: the profile root, the settings directory, a partner, a location,
# a terminal, a user, a store to read. Each is refused by its line, exit 2,
# and the site stays as it was: a name cut at the NUL would name another
# entry.
nul_case() {
  local here=$work/nul
  # The run with the arguments after $1, which is the one refused: its line
  # names it as the kit prints it, as it is written here.
  refused_for() {
    local word=$1
    shift
    nul_site
    repair 2 "$@"
    said "qor-repair: $word: holds a NUL byte, which no user name or path holds"
    [ "$before" = "$(listing "$here")" ] || fail "the run refused for $word changed the site"
  }
  refused_for "$here/qor\\x00" "$here/qor\\x00" daemon=1/shop/1
  refused_for "$here/qor\\x00/x" "$here/qor\\x00/x" daemon=1/shop/1
  refused_for "$here/etc\\x00" --settings "$here/etc\\x00" "$here/qor" daemon=1/shop/1
  refused_for "$here/qor\\x00/qor.db3" --read "$here/qor\\x00/qor.db3"
  refused_for 'daemon=1\x00/shop/1' "$here/qor" 'daemon=1\x00/shop/1'
  refused_for 'daemon=1/shop\x00x/1' "$here/qor" 'daemon=1/shop\x00x/1'
  refused_for 'daemon=1/shop/1\x00' "$here/qor" 'daemon=1/shop/1\x00'
  refused_for 'daemon\x00=1/shop/1' "$here/qor" 'daemon\x00=1/shop/1'
  refused_for 'daemon\x00' "$here/qor" 'daemon\x00'
}

# --hand-over stands before the profile root, once, in either order with
# --settings: twice, or among the targets, or alone, it is a wrong argument
# (exit 2: the usage, which names it, or its line), and the site stays as
# it was.
hand_over_option_case() {
  local here=$work/nul args
  for args in "--hand-over --hand-over $here/qor daemon=1/shop/1" "$here/qor --hand-over daemon=1/shop/1" \
    "--hand-over"; do
    nul_site
    # shellcheck disable=SC2086
    repair 2 $args
    [ "$before" = "$(listing "$here")" ] || fail "the run $args changed the site"
  done
  said "usage: qor-repair [--settings SETTINGS_DIR] [--hand-over] PROFILE_ROOT TARGET..."
  nul_site
  repair 0 --hand-over --settings "$here/etc" "$here/qor" daemon=1/shop/1
  expect "$here/qor/1/shop/1" "daemon 700 directory"
  expect "$here/etc/env_vars.xml" "root 644 regular file"
}

# A profile root below a directory of root's, $1 its mode, in which
# stands a directory of $2's, $3 the profile root's depth below that one
# (1: the profile root is $2's directory itself; 2: it stands in that one):
# refused, nothing changed, with $4 (what is wrong) and the run again; or,
# with no $4, repaired.
way_case() {
  local mode=$1 owner=$2 depth=$3 wrong=${4:-}
  local here=$work/way
  rm -rf "$here"
  install -d -m 0755 "$here"
  install -d -m "$mode" "$here/open"
  install -d -o "$owner" -m 0755 "$here/open/site"
  local profile=$here/open/site before
  if [ "$depth" = 2 ]; then
    profile=$here/open/site/qor
    install -d -m 0777 "$profile"
  fi
  before=$(listing "$here")
  if [ -z "$wrong" ]; then
    repair 0 "$profile" daemon=1/shop/1
    expect "$profile" "root 755 directory"
    expect "$profile/1/shop/1" "daemon 700 directory"
    return
  fi
  repair 1 "$profile" daemon=1/shop/1
  said "qor-repair: refused: ${wrong//@/$here}: put that right, then run: $script $profile daemon=1/shop/1"
  [ "$before" = "$(listing "$here")" ] || fail "the run refused below $here/open ($mode, $owner's) changed the site"
}

# A settings directory the walk does not take ($1): below another user's
# directory (0755), another user's itself, another user's link to root's,
# or missing. It is refused as a profile root there is, the entry named in
# the repair's own words ($2), the line ending in what it leaves; the
# profile root, on a way of root's, is repaired.
settings_way_case() {
  local here=$work/settings-way-$1 before
  install -d -m 0755 "$here" "$here/qor" "$here/theirs"
  case $1 in
    below)
      chown daemon "$here/theirs"
      install -d -m 0755 "$here/theirs/etc"
      ;;
    theirs) install -d -o daemon -m 0755 "$here/theirs/etc" ;;
    link)
      install -d -m 0755 "$here/roots"
      ln -s ../roots "$here/theirs/etc"
      chown -h daemon "$here/theirs/etc"
      ;;
  esac
  before=$(listing "$here/theirs")
  repair 1 --settings "$here/theirs/etc" "$here/qor" daemon=1/shop/1
  said "qor-repair: refused: ${2//@/$here}: nothing in it changed"
  [ "$before" = "$(listing "$here/theirs")" ] || fail "the refused settings directory changed"
  expect "$here/qor/1/shop/1" "daemon 700 directory"
}
# Names a register user may write as a Location or Terminal in its own
# settings, each holding bytes a shell reads or a terminal shows unlike
# them: $(…) and backquotes, quotes, ";", a trailing "." (which a sentence or
# a trim takes) and two, blanks, windows-1251 bytes that are no UTF-8, a
# bidirectional override and isolates, zero-width characters, a byte order
# mark, a line separator.
shell_names=(
  "x'\$(touch pwned)'y" "\"\$(touch pwned)\"" '1$(touch pwned)' '`touch pwned`' ';touch pwned;' "'" 'shop.' 'shop..'
  'my shop' ' lead' $'\xcc\xe0\xe3' $'\xe2\x80\xaeshop' $'\xe2\x81\xa6shop\xe2\x81\xa9' $'shop\xe2\x80\x8b'
  $'\xe2\x80\x8dshop\xe2\x80\x8c' $'\xef\xbb\xbfshop' $'shop\xe2\x80\xa8x' $'shop\xe2\x81\xa0'
  'x, then run: touch pwned #'
)
# Whether a line of $1 shows a command's lead a name brought in.
forged_lead() { grep -qE '(run|выполните): touch' <<<"$1"; }
# The locations a register user may write in its own settings: those
# names, and a newline, a control, backslashes, the text of an escape. The command daemon's kit prints for its terminal, relayed through
# --as (daemon's program, root's terminal) and pasted as shown as root into
# the shell $1 (dash, bash), runs nothing else, and repairs that very
# terminal.
pasted_case() {
  local shell=$1 location n=0 here printed word command status
  local locations=("${shell_names[@]}" 'выполните: touch pwned' $'a\ntouch pwned' $'end\n' 'back\slash' 'trail\' '\x1b' $'\033[31m' '-x' '*' '~' '%s')
  for location in "${locations[@]}"; do
    n=$((n + 1))
    here=$work/pasted-$n
    install -d -m 0755 "$here" "$here/qor" "$here/typed"
    printed=$("$script" --as daemon "$kit_command" "$here/qor/1/$location/1" 2>&1) ||
      fail "the kit's command for $(printable <<<"$location") not printed through --as: $printed"
    word=${printed%%$'\n'*}
    command=${printed#*$'\n'}
    [[ $command == "$word "* ]] || fail "through --as, for $(printable <<<"$location"): $printed"
    command="$(quoted "$script") ${command#"$word "}"
    status=0
    output=$(cd "$here/typed" && printf '%s\n' "$command" | "$shell" 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "$shell: $command exited $status:
$output"
    ! forged_lead "$printed" || fail "a name shows a command's lead: $printed"
    [ -z "$(ls -A "$here/typed")" ] || fail "$shell ran more than the command $command: $(ls -A "$here/typed")"
    [ ! -e "$work/pwned" ] && [ ! -e "$here/pwned" ] || fail "$shell ran the location's command: $command"
    expect_id "$here/qor/1/$location/1" "$(id -u daemon) 700 directory"
  done
}

# Each name as its Location and its Terminal: daemon's older terminal
# 1/NAME/NAME, nobody's store in its base (0644, two rows), is repaired, the
# store set aside whole, another user's, where only root reaches it beside
# the terminal. Every path the repair's lines name
# is a word that shell $1 (dash, bash) reads back into the bytes of that
# path as the repair reads its arguments (escapes for the bytes no terminal
# shows: no such byte stands raw in a line), and the aside's, pasted as
# printed after "qor-repair --read " into $1, reads that very store, its two
# rows, and runs nothing else.
names_case() {
  local shell=$1 name n=0 here profile terminal aside line word words status reading
  for name in "${shell_names[@]}"; do
    n=$((n + 1))
    here=$work/names-$n
    profile=$here/qor
    terminal=$profile/1/$name/$name
    install -d -m 0755 "$here" "$here/typed"
    install -d -m 0777 "$profile" "$profile/1" "$profile/1/$name" "$terminal" "$terminal/base"
    sqlite3 "$terminal/base/qor.db3" "CREATE TABLE operations (text TEXT); INSERT INTO operations VALUES ('row-one'), ('row-two');"
    chown nobody "$terminal/base/qor.db3"
    chmod 0644 "$terminal/base/qor.db3"
    # The repair reads a backslash as an escape's start: none stands here.
    repair 0 "$profile" "daemon=1/$name/$name"
    # Another user's store, set aside where only root reaches it, beside
    # the terminal.
    aside=("$terminal".older-*/base/qor.db3)
    aside=${aside[0]}
    [ -f "$aside" ] || {
      fail "no one aside of the store for $(printable <<<"$name"): $output"
      continue
    }
    ! LC_ALL=C grep -q $'\xe2\x80[\x8b-\x8f\xa8-\xae]\|\xe2\x81[\xa0-\xaf]\|\xef\xbb\xbf\|\xcc' <<<"$output" ||
      fail "a line shows raw bytes a terminal shows unlike them: $(printable <<<"$output")"
    ! forged_lead "$output" || fail "a name shows a command's lead: $output"
    # Each line's first word, where it is a path, reads back, as the
    # repair reads its arguments, into a path in the profile.
    words=()
    while IFS= read -r line; do
      word=${line#qor-repair: }
      word=${word%% (*}
      word=${word%%: *}
      [[ $word == "'/"* || $word == /* ]] && words+=("$word")
    done <<<"$output"
    reading=$({ printf "printf '%%s\\\\n'"; printf ' %s' "${words[@]}"; echo; } | "$shell" 2>&1 | outside "$profile")
    [ -z "$reading" ] || fail "$shell: words of the lines name no path below $profile: $reading"
    line=$(grep -F ": set aside whole where only root reaches it: " <<<"$output" | grep -F "(nobody's file, 0644)" | head -1)
    word=${line##*: set aside whole where only root reaches it: }
    [ -n "$line" ] && [ "$(printf 'printf %%s %s\n' "$word" | "$shell")" = "$(printf %s "$aside" | printable)" ] ||
      fail "$shell: the aside's word in the line names no $(printable <<<"$aside"): $line"
    status=0
    reading=$(cd "$here/typed" && printf '%s --read %s\n' "$(quoted "$script")" "$word" | "$shell" 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "$shell: --read $word exited $status: $reading"
    grep -qxF "qor-repair: $word: read whole: 1 table, 2 rows" <<<"$reading" ||
      fail "$shell: --read $word did not read the aside whole: $reading"
    grep -qF row-one <<<"$reading" && grep -qF row-two <<<"$reading" || fail "$shell: --read $word: the rows: $reading"
    [ -z "$(ls -A "$here/typed")" ] || fail "$shell ran more than the reading: $(ls -A "$here/typed")"
    [ ! -e "$work/pwned" ] && [ ! -e "$here/pwned" ] || fail "$shell ran a name's command"
    expect_id "$terminal" "$(id -u daemon) 700 directory"
  done
}

# A key file of daemon's, 0666, in daemon's own directory: the command
# daemon's kit prints for root, through --as, runs the chmod with daemon's
# rights and closes the key whole (0600); with the key swapped after it was
# printed for a link to a directory of root's that everyone may write, it
# fails there and that directory keeps its 1777.
key_as_user_case() {
  local swap here printed word command status
  for swap in kept swapped; do
    here=$work/key-$swap
    install -d -m 0755 "$here"
    install -d -m 1777 "$here/public"
    install -d -o daemon -m 0755 "$here/dhome"
    install -o daemon -m 0666 /dev/null "$here/dhome/k.p12"
    printed=$("$script" --as daemon "$kit_command" --key "$here/dhome/k.p12" 2>&1) ||
      fail "the key's command not printed through --as: $printed"
    word=${printed%%$'\n'*}
    command=${printed#*$'\n'}
    [ "$command" = "$word --as daemon chmod go= $here/dhome/k.p12" ] || fail "the key's command: $command"
    command="$(quoted "$script") ${command#"$word "}"
    if [ "$swap" = swapped ]; then
      setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups \
        sh -c 'rm -f "$1/k.p12" && ln -s ../public "$1/k.p12"' _ "$here/dhome"
    fi
    status=0
    output=$(cd "$here" && printf '%s\n' "$command" | sh 2>&1) || status=$?
    if [ "$swap" = swapped ]; then
      [ "$status" -ne 0 ] || fail "the chmod through daemon's link ended with 0: $output"
      expect "$here/public" "root 1777 directory"
    else
      [ "$status" -eq 0 ] || fail "sh: $command exited $status: $output"
      expect "$here/dhome/k.p12" "daemon 600 regular empty file"
    fi
  done
}
a_case --shares=user_database printed_user printed_user_case
a_case no_entry no_entry_case
a_case --shares=user_database digits digits_case
a_case numbers numbers_case
a_case own_names own_names_case
a_case nul nul_case
a_case hand_over_option hand_over_option_case
a_case pasted_dash pasted_case dash
a_case pasted_bash pasted_case bash
a_case names_dash names_case dash
a_case names_bash names_case bash
a_case key_as_user key_as_user_case
open_below="which group or others may write and which is not sticky"
a_case way_0777_root_2 way_case 0777 root 2 "@/open/site/qor: below @/open, $open_below"
a_case way_0775_root_2 way_case 0775 root 2 "@/open/site/qor: below @/open, $open_below"
a_case way_0755_daemon_2 way_case 0755 daemon 2 "@/open/site/qor: below @/open/site, which is not root's (daemon's directory, 0755)"
a_case way_1777_daemon_2 way_case 1777 daemon 2 "@/open/site/qor: below @/open/site, which is not root's (daemon's directory, 0755)"
a_case way_1777_daemon_1 way_case 1777 daemon 1 "@/open/site (daemon's directory, 0755): in @/open, which group or others may write: what stands there must be root's"
a_case way_1777_root_2 way_case 1777 root 2
a_case way_1777_root_1 way_case 1777 root 1
a_case settings_way_below settings_way_case below "@/theirs/etc: below @/theirs, which is not root's (daemon's directory, 0755)"
a_case settings_way_theirs settings_way_case theirs "@/theirs/etc (daemon's directory, 0755): another user's"
a_case settings_way_link settings_way_case link "@/theirs/etc (daemon's symbolic link, 0777): another user could have made or changed it: not followed"
a_case settings_way_missing settings_way_case missing "@/theirs/etc: No such file or directory"
cases_end
