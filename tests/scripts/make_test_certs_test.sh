#!/usr/bin/env bash
# scripts/make-test-certs.sh makes its keys only into a directory of its
# own user's that no one else may write, and never takes as its own an entry
# it did not make: each row plants what another user could have, runs the
# script as root and expects its refusal, naming the entry and why, with
# nothing made. Then a run into a fresh directory, and one more that adds a
# terminal and keeps the first one's files.
#   make_test_certs_test.sh SOURCE_DIR
set -euo pipefail
src=$1
script=$src/scripts/make-test-certs.sh
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
  echo "needs root and the user nobody"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A directory every user may write, as /tmp is, reached through the work
# directory, which others may only search.
chmod 0711 "$work"
open=$work/open
mkdir -m 1777 "$open"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
failed=0

# Runs the script on $1 for terminal t1: it must fail with the line $2 and
# leave $1 as it was (missing, when it was).
refused() {
  local dir=$1 line=$2 output listed
  listed=$(ls -A "$dir" 2>&1 || true)
  if output=$(bash "$script" "$dir" t1 2>&1); then
    echo "FAILED: $dir: the script ran: $output"
    failed=1
  elif ! grep -qxF "$line" <<<"$output"; then
    printf 'FAILED: %s: no line\n%s\nin:\n%s\n' "$dir" "$line" "$output"
    failed=1
  fi
  if [ "$listed" != "$(ls -A "$dir" 2>&1 || true)" ]; then
    echo "FAILED: $dir: the refused run made files: $(ls -A "$dir")"
    failed=1
  fi
}
fix="give a directory of your own that group and others cannot write, or one that does not exist yet"

dir=$open/nobodys
as_nobody mkdir -m 0700 "$dir"
refused "$dir" "make-test-certs.sh: $dir: refused: it belongs to nobody; $fix"

dir=$open/writable
mkdir -m 0700 "$dir"
chmod 0777 "$dir"
refused "$dir" "make-test-certs.sh: $dir: refused: group or others may write it (mode 0777); $fix"

# Another user's link in a directory every user may write is not followed,
# wherever it leads: to a directory of nobody's, or to one of root's that
# holds root's own keys, which stay as they were.
link_refusal="refused: it is a symbolic link in a directory another user may write or own; $fix"
as_nobody mkdir -m 0700 "$open/target"
as_nobody ln -s "$open/target" "$open/link"
refused "$open/link" "make-test-certs.sh: $open/link: $link_refusal"
roots=$work/roots
mkdir -m 0755 "$roots"
echo "root's own key" >"$roots/server.pem"
chmod 0600 "$roots/server.pem"
as_nobody ln -s "$roots" "$open/certs"
refused "$open/certs" "make-test-certs.sh: $open/certs: $link_refusal"
[ "$(cat "$roots/server.pem")" = "root's own key" ] || { echo "FAILED: root's server.pem was replaced"; failed=1; }
# Below the link, too.
refused "$open/certs/sub" "make-test-certs.sh: $open/certs: $link_refusal"
[ ! -e "$roots/sub" ] || { echo "FAILED: a directory was made through the link"; failed=1; }

# Another user's directory below one every user may write is refused before
# anything is made in it.
as_nobody mkdir -m 0777 "$open/nobodys-open"
refused "$open/nobodys-open/certs" \
  "make-test-certs.sh: $open/nobodys-open: refused: it belongs to nobody and lies in a directory others may write; $fix"

dir=$work/own-with-a-foreign-key
mkdir -m 0700 "$dir"
touch "$dir/ca.key" "$dir/ca.pem"
chown nobody "$dir/ca.key"
refused "$dir" "make-test-certs.sh: $dir/ca.key: refused: it belongs to nobody; $fix"

dir=$work/own-with-a-link
mkdir -m 0700 "$dir"
ln -s /etc/passwd "$dir/t1.p12.pass"
refused "$dir" "make-test-certs.sh: $dir/t1.p12.pass: refused: it is a symbolic link; $fix"

# A fresh directory: made 0700 with its files, each 0600 but the public ones.
dir=$work/fresh/certs
bash "$script" "$dir" t1 >/dev/null
for name in ca.key server.pem t1.p12 t1.p12.pass; do
  mode=$(stat -c %a "$dir/$name")
  [ "$mode" = 600 ] || { echo "FAILED: $dir/$name has mode $mode"; failed=1; }
done
[ "$(stat -c %a "$dir")" = 700 ] || { echo "FAILED: $dir has mode $(stat -c %a "$dir")"; failed=1; }
before=$(sha1sum "$dir/ca.key" "$dir/server.pem" "$dir/t1.p12")
bash "$script" "$dir" t1 t2 >/dev/null
[ "$before" = "$(sha1sum "$dir/ca.key" "$dir/server.pem" "$dir/t1.p12")" ] || { echo "FAILED: a second run changed the first one's files"; failed=1; }
[ -s "$dir/t2.p12" ] || { echo "FAILED: a second run made no t2.p12"; failed=1; }
left=$(find "$dir" -name '.make-test-certs.*')
[ -z "$left" ] || { echo "FAILED: staging left: $left"; failed=1; }

exit "$failed"
