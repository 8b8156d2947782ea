#!/usr/bin/env bash
# The repair's arguments, as the kit prints them and as root may type them.
# The kit names its user by name, or by user id where the name is not one it
# writes (a name holding "$", which Debian allows): the command it prints
# for a terminal, run by sh as printed, repairs exactly that terminal for
# that user, and makes the user's log directory under the name the kit logs
# to, as does a run that names the user by its name. A user id the kit would
# not print so (a leading zero, no such user) is no user. An argument
# standing for a NUL byte (\x00), which no user name or path holds, is
# refused by its line with exit 2, and nothing is changed. A profile root
# below a directory its group or others may write, at any depth, is refused
# with exit 1 and nothing changed, unless that directory is sticky and what
# lies in it on the way root's: another user could rename the way aside.
# The user daemon stands for a register user; the user whose name holds "$"
# is made for the test and removed after it (its case is skipped where
# useradd refuses). Two copies may run at once.
#   repair_arguments_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL REPAIR_COMMAND_TOOL
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
kit_command=$4
made_user=
on_exit() { [ -z "$made_user" ] || userdel "$made_user" >/dev/null 2>&1 || true; }
repair() { run_repair "$@"; }
# Owner, mode, kind and inode of what lies below each directory given, and
# the directory itself.
listing() { find "$@" -printf '%p %u %m %y %i\n' | sort; }
# $1 as a word of a POSIX command: in single quotes.
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# A user whose name the kit does not write (it holds "$"), made for this
# run under a name of its own, in $made_user; false where useradd refuses.
make_user() {
  local letters
  letters=$(head -c 2048 /dev/urandom | tr -dc a-z)
  local name=qor${letters:0:10}\$
  useradd -M -N -r -s /usr/sbin/nologin "$name" >/dev/null 2>&1 || return 1
  made_user=$name
}

# The command the kit prints, run as the user $1, for its terminal $2 (an
# older one, or none yet), run by sh as printed (with the repair tested in
# place of the one the kit names, where they differ): it must name the
# profile root and the terminal below it, the user as $3, end with 0, and
# leave the terminal and the user's log directory (the name the kit logs
# to: $3) the user's, 0700.
run_printed() {
  local user=$1 terminal=$2 named=$3 profile=${2%/*/*/*}
  local printed word command status=0
  printed=$(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$kit_command" "$terminal")
  word=${printed%%$'\n'*}
  command=${printed#*$'\n'}
  [ "$command" = "$word $profile $named=${terminal#"$profile"/}" ] || fail "the kit printed for $user: $command"
  [ "$word" = "$script" ] || command="$(quoted "$script") ${command#"$word "}"
  output=$(cd "$work" && sh -c "$command" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "sh: $command exited $status:
$output"
  local owner
  owner=$(id -nu "$user")
  expect "$terminal" "$owner 700 directory"
  expect "$profile/log/$named" "$owner 700 directory"
}

# daemon's kit prints its name, and that of a user named with a "$" its
# user id. The latter's older terminal (1/shop/3, open to all, its store
# 0666) is repaired: its store a checked copy of every row, the user's,
# 0600. daemon's, which the kit names by name, is made. Named by root by its
# name, the user's log directory is still the one its kit logs to.
printed_user_case() {
  local here=$work/printed
  local profile=$here/qor
  install -d -m 0755 "$here"
  install -d -m 0777 "$profile" "$profile/1" "$profile/1/shop"
  run_printed daemon "$profile/1/shop/4" daemon
  if ! make_user; then
    echo "SKIPPED: the printed command for a user named with a \"\$\": useradd refused"
    return
  fi
  local uid terminal=$profile/1/shop/3
  uid=$(id -u "$made_user")
  install -d -o "$uid" -m 0777 "$terminal" "$terminal/base"
  sqlite3 "$terminal/base/qor.db3" "CREATE TABLE operations (text TEXT); INSERT INTO operations VALUES ('row-one'), ('row-two');"
  chown "$uid" "$terminal/base/qor.db3"
  chmod 0666 "$terminal/base/qor.db3"
  run_printed "$made_user" "$terminal" "$uid"
  expect "$terminal/base" "$made_user 700 directory"
  expect "$terminal/base/qor.db3" "$made_user 600 regular file"
  local rows
  rows=$(sqlite3 -readonly "$terminal/base/qor.db3" 'SELECT text FROM operations ORDER BY rowid' 2>&1 | xargs)
  [ "$rows" = "row-one row-two" ] || fail "the store holds: $rows"
  expect "$profile/1/shop/4" "daemon 700 directory"
  expect "$profile/1/shop" "root 755 directory"
  repair 0 "$profile" "$made_user"
  expect "$profile/log/$uid" "$made_user 700 directory"
  [ ! -e "$profile/log/$made_user" ] || fail "a log directory the kit never logs to was made: $profile/log/$made_user"
}

# A user id with a leading zero, or past every user, is no user: exit 2,
# nothing changed.
numbers_case() {
  local here=$work/numbers
  install -d -m 0755 "$here"
  install -d -m 0777 "$here/qor"
  local before target
  before=$(listing "$here")
  for target in "0$(id -u daemon)=1/shop/1" 3999999999=1/shop/1 99999999999; do
    repair 2 "$here/qor" "$target"
    said "qor-repair: $target: no user ${target%%=*}"
  done
  [ "$before" = "$(listing "$here")" ] || fail "a run for no user changed the site"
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
# a terminal, a user. Each is refused by its line, exit 2, and the site
# stays as it was: a name cut at the NUL would name another entry.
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
  refused_for 'daemon=1\x00/shop/1' "$here/qor" 'daemon=1\x00/shop/1'
  refused_for 'daemon=1/shop\x00x/1' "$here/qor" 'daemon=1/shop\x00x/1'
  refused_for 'daemon=1/shop/1\x00' "$here/qor" 'daemon=1/shop/1\x00'
  refused_for 'daemon\x00=1/shop/1' "$here/qor" 'daemon\x00=1/shop/1'
  refused_for 'daemon\x00' "$here/qor" 'daemon\x00'
}

# A profile root two levels below a directory of root's, $1 its mode, in
# which stands a directory of $2's on the way: refused, nothing changed,
# with $3 (what is wrong) and the run again; or, with no $3, repaired.
way_case() {
  local mode=$1 owner=$2 wrong=${3:-}
  local here=$work/way
  rm -rf "$here"
  install -d -m 0755 "$here"
  install -d -m "$mode" "$here/open"
  install -d -o "$owner" -m 0755 "$here/open/site"
  install -d -m 0777 "$here/open/site/qor"
  local profile=$here/open/site/qor before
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

printed_user_case
numbers_case
nul_case
way_case 0777 root "@/open/site: below @/open, which group or others may write and which is not sticky"
way_case 0775 root "@/open/site: below @/open, which group or others may write and which is not sticky"
way_case 1777 daemon "@/open/site принадлежит другому пользователю (владелец daemon, права 0755)"
way_case 1777 root
exit $failed
