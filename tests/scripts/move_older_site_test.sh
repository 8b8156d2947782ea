#!/usr/bin/env bash
# scripts/move-older-site.sh on a tree an older kit left open, where the
# user nobody planted links to root's directories elsewhere at the names the
# move makes and walks (log/root, log/USER, a partner, a terminal): it must
# follow none, leave their targets as they were, move only the user's own
# single-link files into fresh directories, and leave the rest aside. The
# user daemon stands for a register user. Then a second run changes nothing.
#   move_older_site_test.sh SOURCE_DIR
set -euo pipefail
src=$1
script=$src/scripts/move-older-site.sh
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! id daemon >/dev/null 2>&1; then
  echo "needs root and the users nobody and daemon"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0711 "$work"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Root's things elsewhere, which the links lead to.
for name in root-log user-log partner terminal; do
  mkdir -m 0700 "$work/$name"
  echo "root's" >"$work/$name/file"
done
echo secret >"$work/secret"
chmod 0600 "$work/secret"
targets() {
  for name in root-log user-log partner terminal; do
    stat -c "%n %U %a" "$work/$name" "$work/$name/file"
  done
  stat -c "%n %U %a" "$work/secret"
}
before=$(targets)

# The older tree: open directories, root's first start on terminal 1,
# the shared log with everyone's files.
mkdir -m 0755 "$work/var"
profile=$work/var/qor
install -d -m 0777 "$profile" "$profile/1/shop"
chown nobody "$profile/1"
terminal=$profile/1/shop/1
install -d -m 0777 "$terminal" "$terminal/base"
install -d -m 1777 "$terminal/log"
install -m 0644 /dev/null "$terminal/base/qor.db3"
install -m 0666 /dev/null "$terminal/this_profile_locked"
as_nobody mkdir -m 0777 "$terminal/base/theirs"
log=$profile/log
mkdir -m 1777 "$log"
install -o daemon -m 0644 /dev/null "$log/261214.linqor.daemon.log"
install -m 0644 /dev/null "$log/261214.tessik.root.log"
install -o daemon -m 0644 /dev/null "$log/261214.hard.daemon.log"
ln "$log/261214.hard.daemon.log" "$work/second-name"
as_nobody touch "$log/261214.nobody.log"
as_nobody ln -s "$work/secret" "$log/261214.link.daemon.log"
as_nobody ln -s "$work/root-log" "$log/root"
as_nobody ln -s "$work/user-log" "$log/daemon"
as_nobody ln -s "$work/partner" "$profile/7"
as_nobody ln -s "$work/terminal" "$profile/1/shop/2"

output=$(bash "$script" "$profile" daemon=1/shop/1 daemon=1/shop/2 2>&1) || fail "the move failed: $output"
[ "$before" = "$(targets)" ] || fail "a link's target changed:
$before
$(targets)"

# Owner, mode and kind of each entry, as it must stand.
expect() {
  local got
  got=$(stat -c "%U %a %F" -- "$1")
  [ "$got" = "$2" ] || fail "$1: $got, not $2"
}
expect "$profile" "root 755 directory"
expect "$profile/1" "root 755 directory"
expect "$profile/1/shop" "root 755 directory"
expect "$terminal" "daemon 700 directory"
expect "$terminal/base" "daemon 777 directory"
expect "$terminal/base/qor.db3" "daemon 644 regular empty file"
expect "$terminal/base/theirs" "nobody 777 directory"
expect "$profile/7" "nobody 777 symbolic link"
expect "$profile/1/shop/2" "nobody 777 symbolic link"
expect "$log" "root 755 directory"
expect "$log/root" "root 700 directory"
expect "$log/daemon" "daemon 700 directory"
[ "$(ls -A "$log/root")" = 261214.tessik.root.log ] || fail "log/root holds: $(ls -A "$log/root")"
[ "$(ls -A "$log/daemon")" = 261214.linqor.daemon.log ] || fail "log/daemon holds: $(ls -A "$log/daemon")"
asides=("$profile"/log.older-*)
[ ${#asides[@]} -eq 1 ] || fail "not one older log aside: ${asides[*]}"
expect "${asides[0]}" "root 700 directory"
left="261214.hard.daemon.log 261214.link.daemon.log 261214.nobody.log daemon root"
[ "$(ls -A "${asides[0]}" | xargs)" = "$left" ] || fail "left aside: $(ls -A "${asides[0]}" | xargs), not $left"
grep -qxF "move-older-site.sh: no terminal directory $profile/1/shop/2 (a link is not followed): nothing handed to daemon there" <<<"$output" ||
  fail "no line for the linked terminal in: $output"

# A second run finds the layout made and moves nothing.
listing() { (cd "$work/var" && find . -printf '%p %u %m\n' | sort); }
first=$(listing)
output=$(bash "$script" "$profile" daemon=1/shop/1 2>&1) || fail "the second run failed: $output"
[ "$first" = "$(listing)" ] || fail "the second run changed the tree:
$first
$(listing)"
exit $failed
